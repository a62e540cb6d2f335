// The values of a form set's questions: for each storage, what its driver has and what the user has made of it.
#pragma once

#include <map>

#include "board/browser/form_set.h"
#include "lib/base/result.h"
#include "uefi/hii_config.h"

namespace board {

class Settings {
 public:
  // Asks the driver for each storage. One that it does not give starts as zeros.
  Settings(const FormSet& forms, EFI_HANDLE driver);

  // Null when the driver has none, or no longer has.
  const EFI_HII_CONFIG_ACCESS_PROTOCOL* Access() const;

  // A question without storage starts at its default.
  Value Read(const Statement& question) const;
  // The value is cut or padded to the question's width.
  void Write(const Statement& question, Value value);

  bool IsModified() const;
  bool IsModified(const Statement& question) const;
  void Discard();
  // Hands each whole storage to the driver, and takes what it then has.
  Result<void> Commit();

  // The uncommitted copy, for a driver's callback; without a GUID, of the first storage. Null when there is none.
  Value* FindEdited(const EFI_GUID* guid, const CHAR16* name);

 private:
  struct Storage {
    StorageDeclaration declared;
    std::u16string request;
    Value committed;
    Value edited;
  };

  const Storage* StorageOf(const Statement& question) const;
  void Extract(Storage& storage) const;

  EFI_HANDLE driver_;
  std::vector<Storage> storages_;
  std::map<EFI_QUESTION_ID, Value> unstored_;
};

// "&OFFSET=0&WIDTH=…" for so many bytes.
std::u16string WholeBlockRequest(size_t size);

}  // namespace board
