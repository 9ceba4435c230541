#pragma once

#include <functional>

// The one road from gRPC's threads back to the GUI thread. Completions of service calls arrive on
// threads of the gRPC library; app code only ever sees them after this hop.
namespace gui_relay {

// Makes sure the relay exists; called on the GUI thread before a call is started.
void ensure();

// Queues fn to run on the GUI thread's event loop; callable from any thread. When the GUI side is
// gone (the application object was destroyed), fn is dropped and false is answered.
bool post(std::function<void()> fn);

}  // namespace gui_relay
