// The managed network service: one VLAN of a card, or its untagged traffic, shared by any number of children.
#pragma once

#include <list>

#include "board/devices/network/ethernet.h"
#include "board/network/driver.h"
#include "lib/base/bytes.h"
#include "uefi/managed_network.h"

namespace board {

// Received frames that children's users hold. They may keep one beyond the life of the child and of the card's driver.
class FrameLoans {
 public:
  // The frame is freed when the record's recycle event is signalled.
  EFI_MANAGED_NETWORK_RECEIVE_DATA* Lend(const EthernetHeader& header, ByteSpan payload, const Mac& station);

 private:
  struct Loan {
    void Recycle() { loans->erase(place); }

    EFI_MANAGED_NETWORK_RECEIVE_DATA data;
    std::vector<UINT8> bytes;
    Event recycle;
    std::list<Loan>* loans;
    std::list<Loan>::iterator place;
  };

  std::list<Loan> loans_;
};

// The card, as its services see it.
class Link {
 public:
  virtual EFI_HANDLE card_handle() const = 0;
  virtual EFI_SIMPLE_NETWORK_PROTOCOL* card() const = 0;
  virtual FrameLoans& loans() = 0;
  // Hands the waiting frames to the services. False if there were none.
  virtual bool Drain() = 0;

 protected:
  ~Link() = default;
};

class ManagedNetwork final : public ServiceBinding {
 public:
  ManagedNetwork(Site site, Link& link);

  Result<void> Start() override;

  // The control field of the tag that frames are sent with; 0 for no tag.
  void SetTag(UINT16 control) { tag_ = control; }
  void Deliver(const EthernetHeader& header, ByteSpan payload);

 private:
  class User;

  std::shared_ptr<Child> MakeChild() override;
  Result<void> Send(const EFI_MANAGED_NETWORK_TRANSMIT_DATA& data);
  Mac Station() const { return Mac::From(link_.card()->Mode->CurrentAddress); }

  Link& link_;
  UINT16 tag_ = 0;
};

}  // namespace board
