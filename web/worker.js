// One job per worker: the page starts a worker for each pack or unpack and
// ends it to cancel, so a long run never blocks the page and needs no
// cancellation inside the core.
//
// In:  {op: "pack"|"unpack", module: WebAssembly.Module, source: Blob|Uint8Array,
//       name: the source's file name, mode: 0|1|2, level: 1..9,
//       limit: bytes of text the page will hold (-1: any)}
// Out: {type: "progress", done, total}, {type: "piece", bytes},
//      then {type: "done", codec, name: the output's file name} or {type: "failed", kind, message, size}
"use strict";

importScripts("zarvopak-core.js");

// Reads the source in windows of 4 MiB: a File is read from disk as the
// core asks for it, never held whole.
const Window = 4 << 20;

function reader(source) {
  if (source instanceof Uint8Array) return (position, count) => source.subarray(position, position + count);
  const sync = new FileReaderSync();
  let start = 0;
  let bytes = new Uint8Array(0);
  return (position, count) => {
    if (position < start || position + count > start + bytes.length) {
      start = position;
      bytes = new Uint8Array(sync.readAsArrayBuffer(source.slice(position, position + Math.max(count, Window))));
    }
    return bytes.subarray(position - start, position - start + count);
  };
}

function outputName(core, job) {
  const length = core.lengthBytesUTF8(job.name) + 1;
  const name = core._malloc(length);
  core.stringToUTF8(job.name, name, length);
  const result = core.UTF8ToString(core._zp_output_name(name, job.op === "pack" ? 1 : 0));
  core._free(name);
  return result;
}

onmessage = async ({data: job}) => {
  const total = job.source instanceof Uint8Array ? job.source.length : job.source.size;
  const read = reader(job.source);
  let lastProgress = 0;
  const core = await ZarvoPakCore({
    instantiateWasm(imports, ready) {
      WebAssembly.instantiate(job.module, imports).then((instance) => ready(instance));
      return {};
    },
    zpRead(position, to, count) {
      const bytes = read(position, count);
      core.HEAPU8.set(bytes, to);
      return bytes.length;
    },
    zpWrite(from, count) {
      const bytes = core.HEAPU8.slice(from, from + count);
      postMessage({type: "piece", bytes}, [bytes.buffer]);
    },
    zpProgress(done) {
      const now = performance.now();
      if (now - lastProgress < 50) return;
      lastProgress = now;
      postMessage({type: "progress", done, total});
    },
  });
  const kind = job.op === "pack" ? core._zp_pack(total, job.mode, job.level) : core._zp_unpack(total, job.limit);
  if (kind === 0) {
    postMessage({type: "done", codec: core.UTF8ToString(core._zp_codec()), name: outputName(core, job)});
  } else {
    postMessage({
      type: "failed",
      kind,
      message: core.UTF8ToString(core._zp_message()),
      size: core._zp_announced_size(),
    });
  }
};
