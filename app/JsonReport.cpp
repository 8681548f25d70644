#include "app/JsonReport.h"

#include <nlohmann/json.hpp>

namespace brenik::cli {

namespace {

using Json = nlohmann::ordered_json;

Json value(const ReportValue& v) {
  return std::visit(
      [](const auto& x) -> Json {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::monostate>)
          return nullptr;
        else
          return x;
      },
      v);
}

// The name of a number, or nothing where the side has no number or the number no name.
Json nameOf(const ReportValue& v, const char* (*names)(long long)) {
  const auto* n = std::get_if<long long>(&v);
  const char* name = n ? names(*n) : nullptr;
  return name ? Json(name) : Json(nullptr);
}

// An outcome or nothing.
Json optional(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json side(const ui::ComboBox& kind, const ui::ComboBox& name) {
  return {{"tipo", kind.Text}, {"nombre", name.Text}};
}

}  // namespace

std::string JsonReport::text(int status, const ui::WindowState& s) const {
  Json entries = Json::array();
  for (const ReportEntry& e : entries_) {
    Json properties = Json::object();
    for (const ReportProperty& p : e.properties) {
      Json& property = properties[p.name];
      property["modelo"] = value(p.modelo);
      property["actualizar"] = value(p.actualizar);
      if (p.nameOf) {
        property["modelo_nombre"] = nameOf(p.modelo, p.nameOf);
        property["actualizar_nombre"] = nameOf(p.actualizar, p.nameOf);
      }
      if (!p.outcome.empty()) property["resultado"] = p.outcome;
    }
    entries.push_back({{"tabla", e.table},
                       {"tipo", e.kind},
                       {"objeto", e.object},
                       {"propiedades", std::move(properties)},
                       {"resultado", optional(e.outcome)},
                       {"linea", e.line}});
  }
  Json errors = Json::array();
  for (const auto& entry : s.errorLog)
    errors.push_back({{"mensaje", entry.message}, {"descripcion", entry.description}});
  const Json document = {{"formato", "brenik-informe"},
                         {"version", 1},
                         {"estado", status},
                         {"modelo", side(s.cmbTipoBDMod, s.cmbModelo)},
                         {"actualizar", side(s.cmbTipoBDAct, s.cmbAct)},
                         {"entradas", std::move(entries)},
                         {"errores", std::move(errors)}};
  // A text that is not valid UTF-8 (a driver's message in another code page) must not end the
  // program: such bytes come out as U+FFFD.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace brenik::cli
