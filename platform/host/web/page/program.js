// The program (intro.js and intro.wasm), loaded and started with the page's
// side of its imports (`page`, which library.js calls).
import { say } from './controls.js';

// The program's module once it is loaded, else null.
export let program = null;

// Resolves once the program runs (it then waits at the prompt).
export function loadProgram(page) {
  return createIntro({
    page,
    printErr: (text) => console.error(text),
    onAbort: (reason) => say(`The program stopped: ${reason}`),
  }).then((module) => {
    program = module;
  });
}
