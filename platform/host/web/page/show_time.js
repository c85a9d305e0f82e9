// The show's time as the page counts it: in input clocks of the PC's
// interval timer, of which the FM chip takes one sample every 24.
export const timerClocksPerSecond = 105e6 / 88;
export const timerClocksPerMs = timerClocksPerSecond / 1000;
export const timerClocksPerSample = 24;
export const chipRate = 49716;
