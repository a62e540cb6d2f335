// Getting and setting the values of tokens, and telling those who asked to be told.
#pragma once

#include "knobstore/catalog.h"
#include "lib/services/driver_model.h"
#include "uefi/variable_lock.h"

namespace knobstore {

// A token that does not exist is EFI_NOT_FOUND, and a size that is not the token's EFI_INVALID_PARAMETER.
class Store {
 public:
  explicit Store(Database database) : database_(std::move(database)) {}

  const Database& Contents() const { return database_; }

  // An id that the database does not list selects SKU 0.
  void SetSku(UINTN sku);

  // Where the value lies, brought up to date from its variable if it has one. A size of 0 accepts any token.
  Result<void*> PcdValueAddress(TokenId id, size_t size);
  Result<size_t> DxePcdGetSize(TokenId id) const;
  // How large a buffer may become.
  Result<size_t> MaximumSize(TokenId id) const;

  enum class Setting : UINT8 { kSameSize, kBuffer };
  Result<void> PcdStoreValue(TokenId id, MutableByteSpan value, Setting setting);

  // A function is registered at most once for each token. It may get and set tokens, and register and cancel
  // callbacks, its own among them; one that is registered during a set hears of the next.
  Result<void> PcdCallbackRegister(TokenId id, EFI_PCD_PROTOCOL_CALLBACK function);
  Result<void> PcdCallbackUnregister(TokenId id, EFI_PCD_PROTOCOL_CALLBACK function);

  void PcdRequestVariableLocks(VARIABLE_LOCK_PROTOCOL& locker) const;

 private:
  struct CALLBACK_FN_ENTRY {
    const Token* token;
    EFI_PCD_PROTOCOL_CALLBACK function;
    UINT64 serial;  // rises with each registration
  };

  Result<void> CheckSize(TokenId id, size_t size, Setting setting) const;
  void PcdCallbackInvoke(TokenId id, const Token& token, MutableByteSpan value);
  std::optional<CALLBACK_FN_ENTRY> CallbackAfter(const Token& token, UINT64 serial);
  CALLBACK_FN_ENTRY* FindCallback(const Token* token, EFI_PCD_PROTOCOL_CALLBACK function);

  Database database_;
  Vector<CALLBACK_FN_ENTRY> callbacks_;
  UINT64 last_serial_ = 0;
  TPL_LOCK lock_ = TplLockInit(TPL_NOTIFY);
};

}  // namespace knobstore
