// When things happened (the answer, the show's first frame finished and
// then on the canvas, its clock started, its end, each seek's steps), and
// the time spent in the program and in drawing (and the refreshes drawn while
// the player held the show): performance.now milliseconds, for the test hook
// and the measurements.
export const pageStartMs = performance.now();

export const measures = {
  answerMs: null, firstFrameDoneMs: null, firstFrameMs: null, clockStartedMs: null, endedMs: null,
  programMs: 0, drawMs: 0, draws: 0, heldDraws: 0,
  // Per seek: {tick, askedMs, soughtMs (the run returned), startedMs (the
  // new run's clock started), frameMs (its first draw), heardMs (when its
  // first sample is heard)}.
  seeks: [],
  // The player holding the clock and letting it go: {held, before, after},
  // each {clock, heard} in timer clocks.
  holds: [],
  // The show's position in the first frame of the show drawn.
  firstPosition: null,
};
