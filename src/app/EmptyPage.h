#pragma once

namespace tessivar::app {

// A page with nothing on it that reports its first frame in the log the way the
// home page does: what the start-up benchmark measures the program against.
extern const char* const empty_page_html;

} // namespace tessivar::app
