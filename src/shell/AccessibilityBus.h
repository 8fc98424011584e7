#pragma once

// GTK asks the session bus for the accessibility bus's address synchronously
// when the window's first widget is made, and on a fresh session that asks the
// bus to start the accessibility launcher first: the main thread then waits for
// a process start. Asking early, without waiting, lets that start run while GTK
// and the web context are being set up.
namespace tessivar::shell {

// Sends the question without waiting for its answer; does nothing when GTK's
// accessibility is off (GTK_A11Y=none) or there is no session bus.
void wake_accessibility_bus();

} // namespace tessivar::shell
