// Rechenschritt on a very long term, off the page's thread so that the page keeps answering:
// the same code as the page's, its WebAssembly handed over by the page when it has it
// compiled. A click of the step depends on nothing of the clicks before it.
'use strict';
importScripts('kalvora-core.js');
let tutor = null;
self.onmessage = async (event) => {
  const { term, wasm } = event.data;
  try {
    if (!tutor) {
      const options = wasm ? {
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
          return {};
        },
      } : {};
      const core = await KalvoraCore(options);
      tutor = new core.Tutor('', 0);  // it makes no tasks
    }
    self.postMessage({ click: tutor.step(term) });
  } catch (error) {
    self.postMessage({ error: String(error) });
  }
};
