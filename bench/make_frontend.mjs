// Writes the front end the benchmark build embeds and the bare program serves: a start page
// and two script files, one the size of the real page bundle (8,969,142 bytes) and one of
// 10 MiB, whose text is generated so that it compresses about as well as the real bundle.
// Usage: node make_frontend.mjs <folder>

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
mkdirSync(folder, { recursive: true });

const words = ['function', 'return', 'const', 'props', 'useState', 'React.createElement',
  'undefined', '=>', 'this', 'module.exports', 'require', 'Object.defineProperty'];

function script(size) {
  let state = 0x2545f4914f6cdd1dn;
  const mask = (1n << 64n) - 1n;
  const parts = [];
  let length = 0;
  while (length < size) {
    state ^= (state << 13n) & mask;
    state ^= state >> 7n;
    state ^= (state << 17n) & mask;
    const part = `${words[Number(state % 12n)]} ${String.fromCharCode(97 + Number((state >> 8n) % 26n))}` +
      `${(state >> 16n) % 5000n}${(state >> 40n) % 7n === 0n ? ';\n' : '('}`;
    parts.push(part);
    length += part.length;
  }
  return parts.join('').slice(0, size);
}

writeFileSync(join(folder, 'index.html'),
  '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>benchmark</title></head>' +
  '<body><h1>benchmark page</h1></body></html>\n');
writeFileSync(join(folder, 'bundle-9.js'), script(8969142));
writeFileSync(join(folder, 'bundle-10.js'), script(10 * 1024 * 1024));
