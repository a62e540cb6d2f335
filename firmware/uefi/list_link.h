// The node of a circular doubly linked list, as the shell protocol's file lists embed it.
#pragma once

struct LIST_LINK {
  LIST_LINK* ForwardLink;
  LIST_LINK* BackLink;
};
