// A worker runs one job at a time and may be given more: the page keeps one
// ready, its module instantiated, so a job starts at once; it ends a worker
// to cancel its job, so the core needs no cancellation of its own.
//
// In:  {op: "load", module: WebAssembly.Module} first, then jobs:
//      {op: "pack"|"unpack", source: Blob|Uint8Array, name: the source's file name,
//       mode: 0|1|2, level: 1..9, limit: bytes of text the page will hold (-1: any)}
// Out: {type: "progress", done, total}, {type: "piece", bytes},
//      then {type: "done", codec, name: the output's file name, streams, verified, ms}
//      or {type: "failed", kind, message, size}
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

let job = null; // the job running, with its reader and progress clock
let core = null;

function load(module) {
  return ZarvoPakCore({
    instantiateWasm(imports, ready) {
      WebAssembly.instantiate(module, imports).then((instance) => ready(instance));
      return {};
    },
    zpRead(position, to, count) {
      const bytes = job.read(position, count);
      core.HEAPU8.set(bytes, to);
      return bytes.length;
    },
    zpWrite(from, count) {
      const bytes = core.HEAPU8.slice(from, from + count);
      postMessage({type: "piece", bytes}, [bytes.buffer]);
    },
    zpProgress(done) {
      const now = performance.now();
      if (now - job.lastProgress < 50) return;
      job.lastProgress = now;
      postMessage({type: "progress", done, total: job.total});
    },
  });
}

function run() {
  const start = performance.now();
  const kind =
    job.op === "pack" ? core._zp_pack(job.total, job.mode, job.level) : core._zp_unpack(job.total, job.limit);
  if (kind === 0) {
    const ms = performance.now() - start;
    postMessage({
      type: "done",
      codec: core.UTF8ToString(core._zp_codec()),
      name: outputName(core, job),
      streams: core._zp_streams_read(),
      verified: core._zp_streams_verified(),
      ms,
    });
  } else {
    postMessage({
      type: "failed",
      kind,
      message: core.UTF8ToString(core._zp_message()),
      size: core._zp_announced_size(),
    });
  }
}

let loaded = null;
onmessage = async ({data}) => {
  if (data.op === "load") {
    loaded = load(data.module).then((instance) => {
      core = instance;
    });
    return;
  }
  await loaded;
  const total = data.source instanceof Uint8Array ? data.source.length : data.source.size;
  job = {...data, total, read: reader(data.source), lastProgress: 0};
  try {
    run();
  } finally {
    job = null;
  }
};
