// The program (intro.js and intro.wasm), fetched with its progress told,
// then started with the page's side of its imports (`page`, which
// library.js calls).
const programUrl = new URL('./intro.wasm', import.meta.url);
// Its size as the build wrote it: a compressed download does not say it.
const programBytes = Number('size of ./intro.wasm');

// The program's module once it runs, else null.
export let program = null;

// Fetches intro.wasm, telling `progress(receivedBytes, allBytes)` as it
// arrives.
async function fetchProgram(progress) {
  const response = await fetch(programUrl);
  if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText} for the program`);
  const reader = response.body.getReader();
  const bytes = new Uint8Array(programBytes);
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (received + value.length > bytes.length) throw new Error('the program is larger than the page expects');
    bytes.set(value, received);
    received += value.length;
    progress(received, programBytes);
  }
  if (received !== bytes.length) throw new Error('the program arrived cut short');
  return bytes;
}

// Resolves once the program runs (it then waits at the prompt); rejects with
// what went wrong, in words a visitor can act on.
export async function loadProgram(page, progress, onAbort) {
  if (typeof WebAssembly !== 'object') {
    throw new Error('This browser cannot run WebAssembly, which the show is made of. A current Firefox, Chrome, '
      + 'Edge or Safari can, unless WebAssembly has been turned off in its settings.');
  }
  let createIntro;
  let wasm;
  try {
    [{ default: createIntro }, wasm] = await Promise.all([import('./intro.js'), fetchProgram(progress)]);
  } catch (error) {
    throw new Error(`The program could not be loaded (${error.message}). Reloading the page may help.`);
  }
  program = await createIntro({
    page,
    printErr: (text) => console.error(text),
    onAbort,
    instantiateWasm(imports, receiveInstance) {
      WebAssembly.instantiate(wasm, imports).then(
        (result) => receiveInstance(result.instance, result.module),
        (error) => onAbort(`the program could not start (${error.message})`));
      return {};
    },
  });
}
