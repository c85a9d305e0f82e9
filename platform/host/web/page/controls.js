// The page's controls around the DOS screen: the two answers to the
// prompt, the fullscreen button and the status line.
const stage = document.getElementById('stage');
const answers = document.getElementById('answers');
const status = document.getElementById('status');
const fullscreen = document.getElementById('fullscreen');

export function say(text) {
  status.textContent = text;
}

export function hideAnswers() {
  answers.hidden = true;
}

// The answer buttons type their key through `typeCharacter`.
export function listenToControls(typeCharacter) {
  for (const button of answers.querySelectorAll('button')) {
    button.addEventListener('click', () => {
      button.blur();
      typeCharacter(button.dataset.key.codePointAt(0));
    });
  }

  fullscreen.addEventListener('click', () => {
    // The keys that follow are the show's, not the button's.
    fullscreen.blur();
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    stage.requestFullscreen().then(
      // Where the browser allows it, ESC stays the show's in fullscreen
      // (holding it leaves fullscreen).
      () => navigator.keyboard?.lock?.(['Escape']).catch(() => {}),
      (error) => say(`Fullscreen was refused (${error.message}).`),
    );
  });
}
