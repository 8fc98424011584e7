/*
 * Holds a page whose script nests two animation frame callbacks, so the report is sent as the
 * second frame begins, after the first could be painted, with wall-clock and since-start times in
 * whole milliseconds.
 */
#include "app/EmptyPage.h"

namespace tessivar::app {

const char* const empty_page_html = R"HTML(<!doctype html>
<html lang="en" class="dark">
<head><meta charset="UTF-8"><title>Tessivar by Orlenmoor</title></head>
<body style="margin:0;background:#2a64b0">
<script>
requestAnimationFrame(() =>
  requestAnimationFrame(() => {
    const now = performance.now();
    const report = { at: Math.round(performance.timeOrigin + now), sinceStart: Math.round(now), marks: {} };
    window.__TESSIVAR_SHELL__.invoke("plugin:log|log", {
      level: 3,
      message: "[startup] [firstPaint] \u2192 Empty page painted " + JSON.stringify(report),
    });
  }),
);
</script>
</body>
</html>
)HTML";

} // namespace tessivar::app
