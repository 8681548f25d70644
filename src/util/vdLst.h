#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "util/Value.h"

namespace brenik {


class vdLst;

// One record of a vdLst: one value per field declared in its list, by field position.
class vdLstItem {
 public:
  vdLstItem() = default;

  // Field lookups go through the list, so an unknown name reads or writes field 0.
  Value campo(const std::string& sNombreCampo) const;
  void setCampo(const std::string& sNombreCampo, const Value& sValor);
  bool campoBool(const std::string& sNombreCampo) const;
  double campoDbl(const std::string& sNombreCampo) const;

  std::string x_Clave() const;
  // Binds the record to a list and resets it to one empty value per declared field.
  void x_vdLst(const vdLst* new_vdLst);
  // Grows the values to the list's field count, keeping those held.
  void x_addCampo();

 private:
  std::size_t position(const std::string& sNombreCampo) const;

  const vdLst* list_ = nullptr;
  std::vector<Value> values_;
};

// An ordered list of records with fields declared by name at run time, each record filed under
// a key made from the key fields (or from its position when there are none).
class vdLst {
 public:
  // Shows a message box with an OK button only.
  using MessageBox = std::function<void(const std::string&)>;

  explicit vdLst(MessageBox msgBox);
  vdLst(const vdLst&) = delete;
  vdLst& operator=(const vdLst&) = delete;

  void addItem();
  void addItCampo(const std::string& sNombreCampo, const Value& sValor);
  vdLstItem* item(std::int16_t idx);
  std::int16_t Count() const;
  // `delete` is a C++ keyword.
  void Delete(std::int16_t idx);
  void deleteAll();
  void addItUpdate();

  void xcfg_addCampo(const std::string& sNombreCampo, bool bOrden);
  std::int16_t xcfg_nCampos() const;
  std::int16_t xcfg_nCamposOrden() const;
  std::int16_t xcfg_LstCamposOrden(std::int16_t Index) const;
  std::int16_t xcfg_idxCampo(const std::string& sNombreCampo) const;

 private:
  struct Entry {
    std::string upperKey;  // the key as filed, upper-cased
    std::unique_ptr<vdLstItem> item;
  };

  bool compruebaIdx(std::int16_t idx) const;

  MessageBox msgBox_;
  std::vector<Entry> items_;
  std::unordered_set<std::string> keys_;  // upper-cased keys of items_
  std::unique_ptr<vdLstItem> pending_;
  std::vector<std::string> fieldNames_;  // upper-cased, in declaration order
  std::vector<std::int16_t> keyFields_;
};

}  // namespace brenik
