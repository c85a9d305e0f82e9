// The show's time in timer input clocks: the audio's while the sound plays,
// else the page's own.
import { measures } from './measures.js';
import { playWithoutSound, sound } from './sound.js';
import { timerClocksPerMs } from './show_time.js';

export const clock = {
  following: null,
  baseClock: 0,
  baseMs: 0,
  // Asked first once the show's first frame is finished.
  ready() {
    if (measures.firstFrameDoneMs === null) measures.firstFrameDoneMs = performance.now();
    if (!sound) return true;
    if (sound.ready) return true;
    const broken = sound.broken;
    if (broken) {
      playWithoutSound(broken);
      return true;
    }
    return false;
  },
  start(timerClock) {
    measures.clockStartedMs = performance.now();
    this.baseClock = timerClock;
    this.baseMs = performance.now();
    if (sound) {
      sound.follow(timerClock);
      this.following = sound;
    }
  },
  now() {
    if (this.following) return this.following.clockNow();
    return this.baseClock + (performance.now() - this.baseMs) * timerClocksPerMs;
  },
  heard() {
    if (this.following) return this.following.heardClock();
    return this.now();
  },
  drop(timerClocks) {
    if (this.following) this.following.drop(timerClocks);
    else this.baseClock -= timerClocks;
  },
};
