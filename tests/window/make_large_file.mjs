// Writes the large script of the window tests' front end: 3 MiB of generated text that is
// stored above the size from which the shell streams files, and spans several decoder windows.
// Usage: node make_large_file.mjs <file>

import { writeFileSync } from 'node:fs';

let state = 2463534242;
const lines = [];
let length = 0;
while (length < 3 * 1024 * 1024) {
  state ^= state << 13;
  state ^= state >>> 17;
  state ^= state << 5;
  state >>>= 0;
  const line = `const v${state % 100003} = ${state % 7 ? `"${state.toString(36)}"` : state % 1000};\n`;
  lines.push(line);
  length += line.length;
}
writeFileSync(process.argv[2], lines.join('').slice(0, 3 * 1024 * 1024));
