// The page's controls around the DOS screen: the two answers to the
// prompt, the fullscreen button, the status line and the note on flashing
// pictures. A control types into the show through the `typeCharacter` it is
// given, as a key would (a "Stop" button would type ESC).
const stage = document.getElementById('stage');
const answers = document.getElementById('answers');
const status = document.getElementById('status');
const flashing = document.getElementById('flashing');
const fullscreen = document.getElementById('fullscreen');

export function say(text) {
  status.textContent = text;
}

// Clears the status line if it still says `text`.
export function unsay(text) {
  if (status.textContent === text) say('');
}

// The prompt's page: the answers, and the note for viewers sensitive to
// flashing pictures, until the show starts.
export function showPrompt() {
  answers.hidden = false;
  flashing.hidden = false;
}

export function showStarts() {
  answers.hidden = true;
  flashing.hidden = true;
}

export function listenToControls(typeCharacter) {
  for (const button of answers.querySelectorAll('button')) {
    button.addEventListener('click', () => typeCharacter(button.dataset.key.codePointAt(0)));
  }

  if (!document.fullscreenEnabled) return;
  fullscreen.hidden = false;
  fullscreen.addEventListener('click', () => {
    // The keys that follow are the show's, not the button's.
    fullscreen.blur();
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    stage.requestFullscreen().catch((error) => say(`Fullscreen was refused (${error.message}).`));
  });
}
