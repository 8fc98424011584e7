#pragma once

#include <functional>

namespace tessivar {

// Runs a function on the GTK main loop, later, from any thread. Every WebKit and
// GTK call made on behalf of a worker goes through here.
void post_to_main(std::function<void()> function);

} // namespace tessivar
