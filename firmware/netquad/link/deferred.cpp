#include "netquad/link/deferred.h"

#include "lib/net/dpc.h"

namespace netquad {
namespace {

// The events whose work is due, oldest first. It changes only at TPL_NOTIFY.
constinit LIST_LINK gDueEvents = {&gDueEvents, &gDueEvents};

}  // namespace

DeferredEvent::~DeferredEvent() {
  event_.Close();
  if (link_.ForwardLink != nullptr) Withdraw();
}

void DeferredEvent::OnSignal() {
  if (link_.ForwardLink != nullptr) return;
  LinkBefore(gDueEvents, link_);
  Ignore(DpcLibQueue(TPL_CALLBACK, [](void*) EFIAPI { RunNext(); }, nullptr));
}

void DeferredEvent::Withdraw() {
  const RaisedTpl raised(TPL_NOTIFY);
  Unlink(link_);
  link_ = {};
}

bool DeferredEvent::RunNext() {
  const DriverCall call;
  DeferredEvent* event = ListView<&DeferredEvent::link_>(gDueEvents).First();
  if (event == nullptr) return false;
  event->Withdraw();
  event->work_(event->context_);
  return true;
}

void DeferredEvent::RunDueWork() {
  while (RunNext()) {
  }
}

}  // namespace netquad
