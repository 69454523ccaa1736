// Writes the WebAssembly as a script for a page opened from a file (file://), where the
// browser fetches no .wasm: node embed_wasm.js kalvora-core.wasm kalvora-core-file.js
'use strict';
const fs = require('node:fs');
const [wasm, out] = process.argv.slice(2);
const text = fs.readFileSync(wasm).toString('base64');
fs.writeFileSync(out, '// kalvora-core.wasm as base64, for the page opened from a file.\n' +
  `self.KalvoraWasm = '${text}';\n`);
