// One user of IPv4: the instance of the protocol on a child of the service binding.
#pragma once

#include "lib/base/served.h"
#include "lib/net/map.h"
#include "lib/net/packet_list.h"
#include "netquad/ip/header.h"
#include "netquad/ip/route.h"
#include "netquad/link/deferred.h"
#include "netquad/link/interface.h"
#include "uefi/ip4.h"

namespace netquad {

class Ip4ChildHost;
struct Ip4TransmitWrap;

enum class Ip4ChildState { kUnconfigured, kConfigured, kDestroying };

// What a child notes in each clone that waits in its queue, behind ip/'s notes. The clone is the child's alone.
struct Ip4QueuedNotes {
  Ip4PacketInfo Info;
  // The seconds that it may still wait for a token; 0 for ever.
  UINT32 Life;
  // What it counts against the child's limit.
  size_t Weight;
};

inline Ip4QueuedNotes& QueuedNotesOf(NET_BUFFER& clone) { return clone.ProtocolDataAs<Ip4QueuedNotes>(); }

struct Ip4ChildInstance {
  static constexpr UINT32 kSignature = 0x50345049;  // "IP4P"
  static Ip4ChildInstance& From(const EFI_IP4_PROTOCOL& protocol);

  explicit Ip4ChildInstance(Ip4ChildHost& host);
  Ip4ChildInstance(const Ip4ChildInstance&) = delete;
  Ip4ChildInstance& operator=(const Ip4ChildInstance&) = delete;

  // For each call of a member but Poll: the driver is entered, and the child outlasts the call even if its user
  // destroys it meanwhile.
  struct Entered {
    DriverCall call;
    Shared<Ip4ChildInstance> child;
  };
  Entered Enter();

  // EFI_NOT_STARTED unless the child is configured, and EFI_NO_MAPPING while it waits for the default address.
  Result<void> CheckUsable() const;
  // Once a second: drops the datagrams that have waited too long.
  void AgeReceived();
  void DropReceived();

  UINT32 Signature = kSignature;
  Served<EFI_IP4_PROTOCOL, Ip4ChildInstance> Ip4Proto;
  Ip4ChildHost& Host;
  EFI_HANDLE Handle = nullptr;
  Ip4ChildState State = Ip4ChildState::kUnconfigured;
  EFI_IP4_CONFIG_DATA ConfigData{};

  // A configured child always has one. That of the default address is replaced when the address changes.
  Shared<Ip4LinkInterface> Interface;
  // They tell the firmware that the child goes when the MNP child or its interface's ARP child does.
  ProtocolUse MnpUse;
  ProtocolUse ArpUse;

  NetMap<EFI_IP4_COMPLETION_TOKEN*> RxTokens;
  NetMap<EFI_IP4_COMPLETION_TOKEN*, Ip4TransmitWrap*> TxTokens;
  // The datagrams that wait for a token, each a clone with its Ip4QueuedNotes.
  PacketList Received;
  size_t ReceivedWeight = 0;

  Ip4RtTable RouteTable;
  // What the mode data last pointed to.
  Vector<EFI_IP4_ROUTE_TABLE> RouteExport;
  Vector<EFI_IPv4_ADDRESS> Groups;
};

// Unbinds the child, cancels its tokens and leaves its groups. EFI_DEVICE_ERROR if a token or a group remains.
Result<void> Ip4ChildReset(Ip4ChildInstance& child);

}  // namespace netquad
