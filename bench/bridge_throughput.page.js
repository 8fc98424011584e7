/* global args, TessivarFs -- a WebDriver script body: the harness supplies both. */
// Page side of bridge_throughput.mjs, run as the body of an async function in
// window "main" with args = [path, size, rounds], after the bundle of
// ui/ipc/fs.ts that defines `TessivarFs`. Moves one file from the page to the
// disk and back through the same wrappers the pages use, `rounds` times, and
// answers the timings in milliseconds.
const [path, size, rounds] = args;
const data = new Uint8Array(size);
// Incompressible content that is cheap to make: xorshift32 words.
const words = new Uint32Array(data.buffer);
let x = 2463534242;
for (let i = 0; i < words.length; i++) {
  x ^= x << 13;
  x ^= x >>> 17;
  x ^= x << 5;
  words[i] = x >>> 0;
}
const runs = [];
for (let round = 0; round < rounds; round++) {
  const started = performance.now();
  await TessivarFs.writeFile(path, data);
  const written = performance.now();
  const back = await TessivarFs.readFile(path);
  const read = performance.now();
  let same = back.length === data.length;
  if (same) {
    const backWords = new Uint32Array(back.buffer, back.byteOffset, back.length >>> 2);
    for (let i = 0; i < words.length && same; i++) same = backWords[i] === words[i];
  }
  runs.push({ writeMs: written - started, readMs: read - written, same });
}
return runs;
