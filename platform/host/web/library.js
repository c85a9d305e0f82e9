// The page's side of page_imports.h, linked into the program's script: each
// call goes to the object that page.js hands to createIntro as `page`.
mergeInto(LibraryManager.library, {
  page_wait: function (timeout_ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].wait(timeout_ms, wakeUp);
    });
  },
  page_live: function () {
    return Module['page'].live ? 1 : 0;
  },
  page_start_where: function (where, size) {
    var bytes = new TextEncoder().encode(Module['page'].startWhere()).subarray(0, size);
    HEAPU8.set(bytes, where);
    return bytes.length;
  },
  page_start_refused: function (complaint) {
    Module['page'].startRefused(UTF8ToString(complaint));
  },
  page_sound_answer: function () {
    return Module['page'].soundAnswer();
  },
  page_start_paused: function () {
    return Module['page'].startPaused() ? 1 : 0;
  },
  page_clock_ready: function () {
    return Module['page'].clockReady() ? 1 : 0;
  },
  page_clock_start: function (timer_clock) {
    Module['page'].clockStart(timer_clock);
  },
  page_clock_now: function () {
    return Module['page'].clockNow();
  },
  page_clock_drop: function (timer_clocks) {
    Module['page'].clockDrop(timer_clocks);
  },
  page_clock_hold: function (held) {
    Module['page'].clockHold(held !== 0);
  },
  page_clock_step: function (timer_clocks) {
    Module['page'].clockStep(timer_clocks);
  },
  page_sound_hold: function (held) {
    Module['page'].soundHold(held !== 0);
  },
  page_play_samples: function (samples, count, first_sample) {
    Module['page'].playSamples(HEAP16.subarray(samples >> 1, (samples >> 1) + count), first_sample);
  },
  page_record_pass: function (tick, timer_ticks, scene_index, scene_beat, hash_high, hash_low) {
    Module['page'].recordPass(tick, timer_ticks, scene_index, scene_beat, hash_high >>> 0, hash_low >>> 0);
  },
  page_paused: function (tick) {
    Module['page'].paused(tick);
  },
  page_show_ended: function () {
    Module['page'].showEnded();
  },
  page_sought: function (tick, paused) {
    Module['page'].sought(tick, paused !== 0);
  },
});
