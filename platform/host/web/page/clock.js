// The show's time in timer input clocks: the audio's while the sound plays,
// else the page's own. The player's pause holds it where it stands; going on
// rebases it there, so that no tick is lost and none comes in a burst.
import { measures } from './measures.js';
import { playWithoutSound, sound } from './sound.js';
import { timerClocksPerMs } from './show_time.js';

export const clock = {
  following: null,
  baseClock: 0,
  baseMs: 0,
  // While the player holds the show: where its clock and what is heard
  // stand, in timer clocks.
  held: null,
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
  // The run's clock starts at `timerClock`, whose sound is heard
  // `joinSeconds` from now. Returns when, in performance.now milliseconds.
  start(timerClock, joinSeconds) {
    measures.clockStartedMs = performance.now();
    this.held = null;
    this.baseClock = timerClock;
    this.baseMs = performance.now();
    this.following = sound;
    return sound ? sound.follow(timerClock, joinSeconds) : this.baseMs;
  },
  now() {
    if (this.held) return this.held.clock;
    if (this.following) return this.following.clockNow();
    return this.baseClock + (performance.now() - this.baseMs) * timerClocksPerMs;
  },
  heard() {
    if (this.held) return this.held.heard;
    if (this.following) return this.following.heardClock();
    return this.now();
  },
  drop(timerClocks) {
    if (this.following) this.following.drop(timerClocks);
    else this.baseClock -= timerClocks;
  },
  hold(held) {
    if (held && !this.held) {
      const now = this.now();
      this.held = this.following ? this.following.freeze() : { clock: now, heard: now };
    } else if (!held && this.held) {
      if (this.following) this.following.thaw(this.held.heard);
      else {
        this.baseClock = this.held.clock;
        this.baseMs = performance.now();
      }
      this.held = null;
    }
  },
  // One tick on while held: the picture shows it.
  step(timerClocks) {
    if (!this.held) return;
    this.held.clock += timerClocks;
    this.held.heard += timerClocks;
  },
};
