#include "vdLst.h"

#include <limits>

#include "Failure.h"
#include "Text.h"

namespace brenik {

namespace {

constexpr std::size_t kMax16 = std::numeric_limits<std::int16_t>::max();

Failure overflow() { return Failure(err::kOverflow, "Desbordamiento"); }

Failure subscriptOutOfRange() {
  return Failure(err::kSubscriptOutOfRange, "Subíndice fuera del intervalo");
}

Failure objectNotSet() {
  return Failure(err::kObjectNotSet, "Variable de objeto o bloque With no establecido");
}


}  // namespace

// ---- vdLstItem ----

std::size_t vdLstItem::position(const std::string& sNombreCampo) const {
  if (list_ == nullptr) throw objectNotSet();
  const auto pos = static_cast<std::size_t>(list_->xcfg_idxCampo(sNombreCampo));
  // A record started before a field was declared has no value for it.
  if (pos >= values_.size()) throw subscriptOutOfRange();
  return pos;
}

Value vdLstItem::campo(const std::string& sNombreCampo) const {
  return values_[position(sNombreCampo)];
}

void vdLstItem::setCampo(const std::string& sNombreCampo, const Value& sValor) {
  values_[position(sNombreCampo)] = sValor;
}

double vdLstItem::campoDbl(const std::string& sNombreCampo) const {
  const Value v = campo(sNombreCampo);
  if (v.isNull()) return 0;
  if (v.kind() == Value::Kind::Text) {
    const std::string t = v.text();
    if (t.empty() || t == "-" || t == ",") return 0;
  }
  try {
    return v.number();
  } catch (const Failure&) {
    return 0;
  }
}

bool vdLstItem::campoBool(const std::string& sNombreCampo) const {
  return campoDbl(sNombreCampo) != 0;
}

std::string vdLstItem::x_Clave() const {
  if (list_ == nullptr) throw objectNotSet();
  const std::int16_t n = list_->xcfg_nCamposOrden();
  if (n == 0) return std::to_string(list_->Count());
  std::string key;
  for (std::int16_t i = 0; i < n; ++i) {
    const auto pos = static_cast<std::size_t>(list_->xcfg_LstCamposOrden(i));
    if (pos >= values_.size()) throw subscriptOutOfRange();
    key += values_[pos].text();  // a null key value fails in text()
  }
  return key;
}

void vdLstItem::x_vdLst(const vdLst* new_vdLst) {
  list_ = new_vdLst;
  values_.assign(list_ != nullptr ? static_cast<std::size_t>(list_->xcfg_nCampos()) : 0, Value());
}

void vdLstItem::x_addCampo() {
  if (list_ == nullptr) throw objectNotSet();
  values_.resize(static_cast<std::size_t>(list_->xcfg_nCampos()));
}

// ---- vdLst ----

vdLst::vdLst(MessageBox msgBox) : msgBox_(std::move(msgBox)) {}

void vdLst::addItem() {
  pending_ = std::make_unique<vdLstItem>();
  pending_->x_vdLst(this);
}

void vdLst::addItCampo(const std::string& sNombreCampo, const Value& sValor) {
  if (!pending_) throw objectNotSet();
  pending_->setCampo(sNombreCampo, sValor);
}

void vdLst::addItUpdate() {
  if (!pending_) throw objectNotSet();
  std::string key = upper(pending_->x_Clave());
  if (keys_.contains(key))
    throw Failure(err::kDuplicateKey,
                  "Esta clave ya está asociada a un elemento de esta colección");
  keys_.insert(key);
  items_.push_back(Entry{std::move(key), std::move(pending_)});
}

std::int16_t vdLst::Count() const {
  if (items_.size() > kMax16) throw overflow();
  return static_cast<std::int16_t>(items_.size());
}

bool vdLst::compruebaIdx(std::int16_t idx) const {
  // Compared with the real size so that positions stay usable on a list too long to Count.
  if (idx >= 0 && static_cast<std::size_t>(idx) < items_.size()) return true;
  if (msgBox_) msgBox_("vdLst.item: idx incorrecto (" + std::to_string(idx) + ")");
  return false;
}

vdLstItem* vdLst::item(std::int16_t idx) {
  if (!compruebaIdx(idx)) return nullptr;
  return items_[static_cast<std::size_t>(idx)].item.get();
}

void vdLst::Delete(std::int16_t idx) {
  if (!compruebaIdx(idx)) return;
  const auto it = items_.begin() + idx;
  keys_.erase(it->upperKey);
  items_.erase(it);
}

void vdLst::deleteAll() {
  items_.clear();
  keys_.clear();
}

void vdLst::xcfg_addCampo(const std::string& sNombreCampo, bool bOrden) {
  if (fieldNames_.size() >= kMax16) throw overflow();
  if (bOrden) keyFields_.push_back(static_cast<std::int16_t>(fieldNames_.size()));
  fieldNames_.push_back(upper(sNombreCampo));
  for (auto& e : items_) e.item->x_addCampo();
}

std::int16_t vdLst::xcfg_nCampos() const { return static_cast<std::int16_t>(fieldNames_.size()); }

std::int16_t vdLst::xcfg_nCamposOrden() const {
  return static_cast<std::int16_t>(keyFields_.size());
}

std::int16_t vdLst::xcfg_LstCamposOrden(std::int16_t Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= keyFields_.size()) return 0;
  return keyFields_[static_cast<std::size_t>(Index)];
}

std::int16_t vdLst::xcfg_idxCampo(const std::string& sNombreCampo) const {
  const std::string name = upper(sNombreCampo);
  for (std::size_t i = 0; i < fieldNames_.size(); ++i)
    if (fieldNames_[i] == name) return static_cast<std::int16_t>(i);
  if (msgBox_)
    msgBox_("vdLst.xcfg_idxCampo: Ha indicado un nombre de campo inexistente '" + sNombreCampo +
            "'");
  return 0;
}

}  // namespace brenik
