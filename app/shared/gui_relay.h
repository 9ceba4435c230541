#pragma once

#include <functional>

// The one road from gRPC's threads back to the GUI thread. Completions of service calls arrive on
// threads of the gRPC library; app code only ever sees them after this hop.
namespace gui_relay {

// Makes sure the relay exists; called on the GUI thread before a call is started.
void ensure();

// Queues fn to run on the GUI thread's event loop; callable from any thread. fn, and whatever it
// holds, is destroyed on the GUI thread only, also when the GUI thread has run it before post
// returns: a gRPC thread can so hand over the last reference to a call (and with it the call's
// channel), which must never end on a gRPC thread. When the GUI side is gone (the application
// object was destroyed), fn is kept, never run nor destroyed, and false is answered.
bool post(std::function<void()> fn);

}  // namespace gui_relay
