// When things happened (the answer, the show's first frame finished and
// then on the canvas, its clock started, its end), and the time spent in
// the program and in drawing: performance.now milliseconds, for the test
// hook and the measurements.
export const pageStartMs = performance.now();

export const measures = {
  answerMs: null, firstFrameDoneMs: null, firstFrameMs: null, clockStartedMs: null, endedMs: null,
  programMs: 0, drawMs: 0, draws: 0,
};
