// The base of every setup page: one form set, the handle that it hangs on, and the page's side of the talk with the
// form browser. A page declares its forms (lib/hii/forms.h) and overrides what it needs of Load, Commit and Callback.
#pragma once

#include "lib/base/served.h"
#include "lib/device_path/device_path.h"
#include "lib/hii/opcodes.h"
#include "lib/hii/packages.h"
#include "lib/hii/strings.h"
#include "lib/services/protocol.h"
#include "uefi/hii_config.h"

// The firmware holds pointers into an installed page, so it can't be moved.
class SetupPage {
 public:
  // All that this points to must outlive the page.
  struct Definition {
    EFI_GUID form_set;
    ByteSpan forms;
    ByteSpan strings;
    const ifr::Storage* storage = nullptr;
    // The GUIDs of the package list and of the device path's vendor node, where they are not the form set's.
    const EFI_GUID* package_list = nullptr;
    const EFI_GUID* vendor = nullptr;
  };

  // The controller whose child the page is, and the protocol on it that `agent` opens to say so.
  struct Parent {
    EFI_HANDLE controller;
    const EFI_GUID* protocol;
    EFI_HANDLE agent;
  };

  SetupPage(const SetupPage&) = delete;
  SetupPage& operator=(const SetupPage&) = delete;

  // Makes the page's handle and registers its packages. A failure leaves nothing behind.
  Result<void> Install(const Parent& parent = {});
  // Undoes Install. A user of the handle may refuse to let go; then the page stays whole, and must not be destroyed.
  Result<void> Remove();

  // For a page that is in the database only while it is visited. Registering again gives its declared forms and
  // strings.
  Result<void> RegisterPackages();
  void UnregisterPackages() { packages_.Reset(); }

  const EFI_GUID& FormSetGuid() const { return definition_.form_set; }
  EFI_HANDLE DriverHandle() const { return handle_; }
  EFI_HII_HANDLE HiiHandle() const { return packages_; }

 protected:
  struct BrowserEvent {
    EFI_BROWSER_ACTION action;
    EFI_QUESTION_ID question;
    UINT8 type;
    EFI_IFR_TYPE_VALUE& value;
  };

  // What the browser commits: all of the storage, or some ranges of it.
  class Changes {
   public:
    explicit Changes(const CHAR16* configuration) : configuration_(configuration) {}

    // Bytes that the changes don't cover stay as they are.
    Result<void> ApplyTo(MutableByteSpan storage) const;

   private:
    const CHAR16* configuration_;
  };

  explicit SetupPage(const Definition& definition);
  ~SetupPage() { Ignore(Remove()); }

  // Fills in the storage, which comes zeroed, when the browser asks for it.
  virtual Result<void> Load(MutableByteSpan /*storage*/) { return {}; }
  virtual Result<void> Commit(const Changes& /*changes*/) { return {}; }
  // Something happened to a question that has EFI_IFR_FLAG_CALLBACK. Gives what the browser is to do next.
  virtual Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& /*event*/) { return Error(EFI_UNSUPPORTED); }

  // The browser's uncommitted copy of the storage, for use in Callback.
  Result<void> ReadBrowserData(MutableByteSpan storage) const;
  Result<void> WriteBrowserData(ByteSpan storage) const;

  // Puts `opcodes` in place of what lies between two labels of a form.
  Result<void> ReplaceBetweenLabels(EFI_FORM_ID form, UINT16 label, const HII_OPCODE_BUFFER& opcodes,
                                    UINT16 end_label = ifr::kEndLabel) const;

  Result<String> GetText(EFI_STRING_ID id) const { return HiiStringGet(packages_, id); }
  Result<void> SetText(EFI_STRING_ID id, TextView text) const { return HiiStringSet(packages_, id, text).Status(); }

  // Shows one line in a box until a key is pressed.
  static void PopUp(TextView line);
  // Shows why a value is not accepted, and gives the failure to return:  return Refuse(u"Invalid Gateway!");
  static Error Refuse(TextView line, EFI_STATUS status = EFI_INVALID_PARAMETER);

 private:
  using Access = Served<EFI_HII_CONFIG_ACCESS_PROTOCOL, SetupPage>;

  // The members of the configuration access protocol.
  EFI_STATUS AccessExtractConfig(const CHAR16* request, const CHAR16** progress, EFI_STRING* results);
  EFI_STATUS AccessRouteConfig(const CHAR16* configuration, const CHAR16** progress);
  EFI_STATUS AccessCallback(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, UINT8 type, EFI_IFR_TYPE_VALUE* value,
                            EFI_BROWSER_ACTION_REQUEST* request);

  Result<void> OpenParent();
  bool IsAddressedBy(TextView configuration) const;
  Result<String> WholeStorageRequest() const;

  Definition definition_;
  Access access_;
  Parent parent_{};
  DevicePath path_;
  EFI_HANDLE handle_ = nullptr;
  ProtocolUse parent_use_;
  HiiRegistration packages_;
};
