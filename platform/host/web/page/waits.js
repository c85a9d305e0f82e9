// The program's waits: it hands the thread back to the page (page_wait) and
// goes on when the page calls `resume`, at once for a key or on a timer.
import { measures } from './measures.js';

let resumeProgram = null;
let resumeTimer = null;
const immediate = new MessageChannel();
immediate.port1.onmessage = () => resume();

export function resume() {
  if (!resumeProgram) return;
  const wakeUp = resumeProgram;
  resumeProgram = null;
  clearTimeout(resumeTimer);
  const startedMs = performance.now();
  wakeUp();
  measures.programMs += performance.now() - startedMs;
}

// Every wait of the program sits in a loop that looks again at what it
// waits for, so a wake-up that comes early does no harm.
export function wait(timeoutMs, wakeUp) {
  resumeProgram = wakeUp;
  if (timeoutMs === 0) immediate.port2.postMessage(0);
  else if (timeoutMs > 0) resumeTimer = setTimeout(resume, timeoutMs);
}
