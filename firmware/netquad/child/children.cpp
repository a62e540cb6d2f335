#include "netquad/child/children.h"

#include "netquad/child/tokens.h"

namespace netquad {
namespace {

bool UsesDefaultAddress(const Ip4ChildInstance& child) {
  return child.Interface && child.ConfigData.UseDefaultAddress != 0;
}

}  // namespace

Ip4Children& Ip4Children::From(const EFI_SERVICE_BINDING_PROTOCOL& binding) {
  Ip4Children& children = ContainerOf<&Ip4Children::binding_>(binding);
  ASSERT(children.signature_ == kSignature);
  return children;
}

Ip4Children::Ip4Children(Ip4ChildHost& host) : host_(host) {}

void Ip4Children::Redirect(const Ip4LinkInterface& interface, Ip4Address destination, Ip4Address source,
                           Ip4Address sender, Ip4Address gateway) {
  for (const Shared<Ip4ChildInstance>& child : list_) {
    if (child->Interface.Get() != &interface) continue;
    Ip4RtCacheEntry* cached = Ip4RtCacheFind(child->RouteTable, destination, source);
    if (cached != nullptr && cached->NextHop == sender) cached->NextHop = gateway;
  }
}

void Ip4Children::ForgetNextHops() {
  for (const Shared<Ip4ChildInstance>& child : list_) {
    if (UsesDefaultAddress(*child)) Ip4RtCacheClean(child->RouteTable);
  }
}

Result<void> Ip4Children::MoveToDefault(const Shared<Ip4LinkInterface>& interface) {
  auto arp_uses = TRY(Vector<ProtocolUse>::WithSize(list_.size()));
  for (size_t i = 0; i < arp_uses.size(); ++i) {
    const Ip4ChildInstance& child = *list_[i];
    if (UsesDefaultAddress(child)) arp_uses[i] = TRY(interface->OpenArp(child.Handle));
  }
  for (size_t i = 0; i < arp_uses.size(); ++i) {
    Ip4ChildInstance& child = *list_[i];
    if (!UsesDefaultAddress(child)) continue;
    child.ArpUse = std::move(arp_uses[i]);
    child.Interface = interface;
  }
  return {};
}

bool Ip4Children::HasChild(EFI_HANDLE handle) const {
  return list_.FindIf([handle](const Shared<Ip4ChildInstance>& child) { return child->Handle == handle; }) != nullptr;
}

bool Ip4Children::WantPromiscuous() const {
  return list_.FindIf([](const Shared<Ip4ChildInstance>& child) {
    return child->Interface && child->ConfigData.AcceptPromiscuous != 0;
  }) != nullptr;
}

void Ip4Children::Tick() {
  for (const Shared<Ip4ChildInstance>& child : list_) child->AgeReceived();
  Ip4TxTokenAge(*this);
}

}  // namespace netquad
