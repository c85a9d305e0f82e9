// What the page's address asks for. With ?clock=virtual the show runs on a
// virtual clock instead of the page's, one tick per main-loop pass, as far
// as the test hook (window.introTest) asks; the headless run's pass records
// come out of it. With ?sound=script the sound goes through a ScriptProcessor
// at the browser's own rate, as a browser without AudioWorklet plays it.
const query = new URLSearchParams(location.search);

export const live = query.get('clock') !== 'virtual';
export const scriptProcessorOnly = query.get('sound') === 'script';
