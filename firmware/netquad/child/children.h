// What child/ keeps for a service: the children of its service binding, and the datagrams in their users' hands. It is
// where ip/ delivers, and it reaches the rest of the service through a host.
#pragma once

#include "netquad/child/delivery.h"
#include "netquad/child/service_binding.h"
#include "netquad/ip/ops.h"
#include "uefi/driver_model.h"

namespace netquad {

class Ip4Children;

// What the children use of their service beyond their own record.
class Ip4ChildHost {
 public:
  virtual Ip4Children& Children() = 0;
  // ip/'s record to read (the default address and routes, the packet size), and sending and the groups.
  virtual Ip4IpOps Ip() = 0;
  // link/'s record to read, and the interfaces of the children's own addresses, the frames to cancel, and MNP's poll
  // and mode data.
  virtual Ip4LinkOps Link() = 0;
  // Has the configuration protocol set off DHCP, unless the default address is there or on its way.
  virtual Result<void> StartAutoConfig() = 0;
  // To be called when a child's wish for the frames of other hosts may have changed.
  virtual void UpdatePromiscuous() = 0;

 protected:
  ~Ip4ChildHost() = default;
};

class Ip4Children final : public Ip4DeliverySink {
 public:
  static constexpr UINT32 kSignature = 0x53345049;  // "IP4S"
  static Ip4Children& From(const EFI_SERVICE_BINDING_PROTOCOL& binding);

  explicit Ip4Children(Ip4ChildHost& host);
  Ip4Children(const Ip4Children&) = delete;
  Ip4Children& operator=(const Ip4Children&) = delete;
  ~Ip4Children() = default;

  void Deliver(Packet datagram) override;
  void Redirect(const Ip4LinkInterface& interface, Ip4Address destination, Ip4Address source, Ip4Address sender,
                Ip4Address gateway) override;
  void ForgetNextHops() override;

  // Moves the children that use the default address to this interface, with their use of its ARP child. A failure
  // changes nothing.
  Result<void> MoveToDefault(const Shared<Ip4LinkInterface>& interface);
  // Whether a configured child wants the frames for other hosts.
  bool WantPromiscuous() const;
  // Once a second: drops the datagrams, and cancels the transmits, whose time is up.
  void Tick();

  // The protocol to install on the controller.
  EFI_SERVICE_BINDING_PROTOCOL& Binding() { return binding_; }
  std::span<const Shared<Ip4ChildInstance>> List() const { return list_; }
  bool HasChild(EFI_HANDLE handle) const;
  // Whether a user holds a datagram that it has not recycled.
  bool IsLending() const { return !delivered_.empty(); }

 private:
  // child/'s code that makes and destroys the children, and hands out their datagrams.
  friend EFI_STATUS EFIAPI Ip4SbCreateChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* handle);
  friend EFI_STATUS EFIAPI Ip4SbDestroyChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE handle);
  friend Result<void> Ip4ChildDeliver(Ip4ChildInstance& child);
  friend void Ip4TxTokenAge(Ip4Children& children);

  UINT32 signature_ = kSignature;
  EFI_SERVICE_BINDING_PROTOCOL binding_{.CreateChild = Ip4SbCreateChild, .DestroyChild = Ip4SbDestroyChild};
  Ip4ChildHost& host_;
  Vector<Shared<Ip4ChildInstance>> list_;
  Ip4DeliveredList delivered_;
};

}  // namespace netquad
