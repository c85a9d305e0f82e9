// The page's keys as DOS keyboard characters, and the prompt's answer.
import { measures } from './measures.js';
import { program } from './program.js';
import { resume } from './waits.js';

const controlKeys = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };
// DOS scan codes of the keys without a character.
const scanCodes = {
  ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d,
  Home: 0x47, End: 0x4f, PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
};

let answered = false;
let answerListener = () => {};

// `listener(codePoint)` hears the prompt's answer, inside the gesture that
// typed it.
export function whenAnswered(listener) {
  answerListener = listener;
}

// The prompt takes the first "1" or "0".
function noteAnswer(codePoint) {
  if (answered || (codePoint !== 0x30 && codePoint !== 0x31)) return;
  answered = true;
  measures.answerMs = performance.now();
  answerListener(codePoint);
}

export function typeCharacter(codePoint) {
  noteAnswer(codePoint);
  if (!program) return;
  program._page_key_character(codePoint);
  resume();
}

function typeExtended(scanCode) {
  if (!program) return;
  program._page_key_extended(scanCode);
  resume();
}

export function listenToKeyboard() {
  document.addEventListener('keydown', (event) => {
    // Shortcuts stay the browser's, and so do F11 and F12; AltGr types.
    if ((event.ctrlKey || event.altKey || event.metaKey) && !event.getModifierState('AltGraph')) return;
    if (event.key in controlKeys) typeCharacter(controlKeys[event.key]);
    else if ([...event.key].length === 1) typeCharacter(event.key.codePointAt(0));
    else if (event.key in scanCodes) typeExtended(scanCodes[event.key]);
    else return;
    event.preventDefault();
  });
}
