// The page's keys as DOS keyboard characters, and the prompt's answer. The
// show takes the keys it reads: ESC, the keys with a character, and the DOS
// keys without one (arrows and the like, read as 0 and the scan code). The
// browser's own stay the browser's: Tab (through the page's controls), the
// function keys, and anything with Ctrl, Alt or Meta.
import { measures } from './measures.js';
import { program } from './program.js';
import { resume } from './waits.js';

const controlKeys = { Escape: 27, Enter: 13, Backspace: 8 };
// DOS scan codes of the keys without a character.
const scanCodes = {
  ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d,
  Home: 0x47, End: 0x4f, PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};

let answer = null;
let answerListener = () => {};

// `listener(codePoint)` hears the prompt's answer, inside the gesture that
// typed it.
export function whenAnswered(listener) {
  answerListener = listener;
}

// The prompt takes the first "1" or "0". One typed before the program runs
// is kept, and given to it once it does.
function noteAnswer(codePoint) {
  if (answer !== null || (codePoint !== 0x30 && codePoint !== 0x31)) return;
  answer = codePoint;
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

// Called once the program runs: the answer given while it loaded.
export function giveKeptAnswer() {
  if (answer !== null) typeCharacter(answer);
}

// Whether the key is one the browser or the focused control acts on.
function browsersKey(event) {
  // Shortcuts stay the browser's; AltGr types.
  if ((event.ctrlKey || event.altKey || event.metaKey) && !event.getModifierState('AltGraph')) return true;
  if (event.key === 'Tab' || /^F\d+$/.test(event.key)) return true;
  // Enter and Space press the button (or follow the link) that has the focus.
  const control = event.target.closest?.('button, a, input, select, textarea');
  return control != null && (event.key === 'Enter' || event.key === ' ');
}

export function listenToKeyboard() {
  document.addEventListener('keydown', (event) => {
    if (browsersKey(event)) return;
    // In fullscreen ESC leaves fullscreen, as it does for a video; the next
    // one is the show's.
    if (event.key === 'Escape' && document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    if (event.key in controlKeys) typeCharacter(controlKeys[event.key]);
    else if ([...event.key].length === 1) typeCharacter(event.key.codePointAt(0));
    else if (event.key in scanCodes) typeExtended(scanCodes[event.key]);
    else return;
    event.preventDefault();
  });
}
