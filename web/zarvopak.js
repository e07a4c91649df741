// window.zarvopak: packing and unpacking in Web Workers, one job a worker at a time.
//
//   await zarvopak.pack(bytes, {mode: "good" | "fast" | "auto", level: 1..9})  -> Uint8Array
//   await zarvopak.unpack(bytes)                                              -> Uint8Array
//   zarvopak.version
//
// A failure rejects with a ZarvoPakError whose message (and String()) is the
// Polish text the page shows. The page itself uses start(), which reads a
// File piece by piece, hands the result over in pieces and can be cancelled.
"use strict";

(() => {
  const version = "@PROJECT_VERSION@";

  // Text the page keeps in memory at most: the unpacked pieces and, for the
  // API, one Uint8Array of them all. A larger text is refused before any
  // work; the page can still unpack it straight to a file.
  const maxText = 512 * 1024 * 1024;
  // The header records the size as a signed 32-bit number.
  const maxPackable = 2 ** 31 - 1;

  const modes = {good: 0, fast: 1, auto: 2};

  class ZarvoPakError extends Error {
    constructor(message, {detail = "", tooLarge = false} = {}) {
      super(message);
      this.name = "ZarvoPakError";
      this.detail = detail; // the library's own message, if any
      this.tooLarge = tooLarge; // a text larger than the page holds in memory
    }
    toString() {
      return this.message;
    }
  }

  // "12 345" as Polish writes it: groups from five digits up, no-break spaces.
  function grouped(count) {
    const digits = String(Math.trunc(Math.abs(count)));
    const text = digits.length > 4 ? digits.replace(/\B(?=(\d{3})+$)/g, "\u00a0") : digits;
    return count < 0 ? "-" + text : text;
  }

  function bytesText(count) {
    return grouped(count) + " B";
  }

  // "2 147 483 648 B (2,0 GiB)"
  function sizeText(count) {
    const gib = count >= 2 ** 30;
    const scaled = (count / (gib ? 2 ** 30 : 2 ** 20)).toFixed(1).replace(".", ",");
    return `${bytesText(count)} (${scaled} ${gib ? "GiB" : "MiB"})`;
  }

  function quoted(name) {
    return `„${name}”`;
  }

  const unpackAdvice = "Polecenie „zarvopak cat” rozpakowuje tekst dowolnej wielkości";

  // The Polish text for a failure that the worker reported.
  function failureText(failure, name, op) {
    const file = quoted(name);
    switch (failure.kind) {
      case 1:
        return `Plik ${file} nie jest plikiem .ZarvoPak: jest za krótki, sam nagłówek ma 8 bajtów`;
      case 2:
        return `Plik ${file} nie jest plikiem .ZarvoPak: nie zaczyna się od jego nagłówka`;
      case 3:
        return `Plik ${file} nie jest poprawnym plikiem .ZarvoPak: nagłówek podaje ujemny rozmiar tekstu`;
      case 4:
        return `Plik ${file} jest uszkodzony i nie da się go rozpakować`;
      case 5:
        return (
          `Tekst w pliku ${file} ma ${sizeText(failure.size)}, a strona mieści w pamięci teksty ` +
          `do ${maxText / 2 ** 20} MiB. ${unpackAdvice}`
        );
      case 6:
        return "Za mało pamięci";
      case 8:
        return `Plik ${file} jest uszkodzony: jego suma kontrolna nie zgadza się z rozpakowanym tekstem`;
      case 9:
        return (
          `Tekst w pliku ${file} (kilka spakowanych strumieni jeden po drugim) ma więcej niż ` +
          `${maxText / 2 ** 20} MiB, które strona mieści w pamięci. ${unpackAdvice}`
        );
      default:
        return op === "pack" ? `Nie udało się spakować pliku ${file}` : `Nie udało się rozpakować pliku ${file}`;
    }
  }

  let compiled = null;
  function module() {
    compiled ??= fetch("zarvopak-core.wasm")
      .then((response) => {
        if (!response.ok) throw new ZarvoPakError("Nie udało się wczytać modułu pakera (zarvopak-core.wasm)");
        return response.arrayBuffer();
      })
      .then((bytes) => WebAssembly.compile(bytes));
    return compiled;
  }

  // One worker stands ready, its module instantiated, for the next job; a
  // worker whose job ended well waits for the next one in its place.
  let ready = null;
  function newWorker(wasm) {
    const worker = new Worker("worker.js");
    worker.postMessage({op: "load", module: wasm});
    return worker;
  }
  function takeWorker(wasm) {
    const worker = ready ?? newWorker(wasm);
    ready = null;
    return worker;
  }
  function giveBack(worker) {
    worker.onmessage = worker.onerror = null;
    if (ready) worker.terminate();
    else ready = worker;
  }
  module().then((wasm) => (ready ??= newWorker(wasm)), () => {});

  // Runs one job. `source` is a Blob (a File) or a Uint8Array. Returns
  // {done: Promise of {codec, name, streams, verified, ms}, cancel()}: the
  // codec, the output's file name, for unpacking the streams read and how
  // many of them had a checksum that matched, and the core's time. Every
  // piece of the result goes to onPiece in order, before `done` settles.
  function start(op, source, {name = "dane", mode = "good", level = 1, limit = maxText, onProgress, onPiece} = {}) {
    let worker = null;
    let settle = null;
    const done = new Promise((resolve, reject) => {
      settle = {resolve, reject};
    });
    const size = source instanceof Uint8Array ? source.length : source.size;
    if (op === "pack" && size > maxPackable) {
      settle.reject(
        new ZarvoPakError(
          `Plik ${quoted(name)} ma ${sizeText(size)}, a plik .ZarvoPak mieści teksty mniejsze niż 2 GiB`,
        ),
      );
      return {done, cancel() {}};
    }
    if (!(mode in modes)) {
      settle.reject(new ZarvoPakError(`Nieznany tryb „${mode}”: szybki to "fast", dobry "good", automatyczny "auto"`));
      return {done, cancel() {}};
    }
    let cancelled = false;
    module().then(
      (wasm) => {
        if (cancelled) return;
        worker = takeWorker(wasm);
        worker.onmessage = ({data}) => {
          if (data.type === "progress") onProgress?.(data.done, data.total);
          else if (data.type === "piece") onPiece?.(data.bytes);
          else if (data.type === "done") {
            giveBack(worker);
            worker = null;
            const {codec, name, streams, verified, ms} = data;
            settle.resolve({codec, name, streams, verified, ms});
          } else {
            // A core that failed may hold what it took; the next job gets a fresh one.
            worker.terminate();
            worker = null;
            const tooLarge = data.kind === 5 || data.kind === 9;
            settle.reject(new ZarvoPakError(failureText(data, name, op), {detail: data.message, tooLarge}));
          }
        };
        worker.onerror = (event) => {
          worker.terminate();
          worker = null;
          settle.reject(new ZarvoPakError("Za mało pamięci albo błąd w pakerze", {detail: event.message || ""}));
        };
        const clamped = Math.min(9, Math.max(1, Math.trunc(Number(level)) || 1));
        // The caller keeps its bytes: the worker is handed a copy of its own,
        // moved rather than copied once more on the way.
        const job = {op, source, name, mode: modes[mode], level: clamped, limit};
        if (source instanceof Uint8Array) {
          job.source = source.slice();
          worker.postMessage(job, [job.source.buffer]);
        } else {
          worker.postMessage(job);
        }
      },
      (error) => settle.reject(error instanceof ZarvoPakError ? error : new ZarvoPakError(String(error))),
    );
    return {
      done,
      cancel() {
        cancelled = true;
        worker?.terminate();
        settle.reject(new ZarvoPakError("Przerwano"));
      },
    };
  }

  function concatenated(pieces) {
    if (pieces.length === 1) return pieces[0];
    const whole = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
      whole.set(piece, at);
      at += piece.length;
    }
    return whole;
  }

  async function run(op, bytes, options) {
    if (!(bytes instanceof Uint8Array)) bytes = new Uint8Array(bytes);
    const pieces = [];
    await start(op, bytes, {...options, onPiece: (piece) => pieces.push(piece)}).done;
    return concatenated(pieces);
  }

  window.zarvopak = Object.freeze({
    version,
    pack: (bytes, {mode = "good", level = 1} = {}) => run("pack", bytes, {mode, level}),
    unpack: (bytes) => run("unpack", bytes, {}),
    start,
    maxText,
    ZarvoPakError,
    text: {grouped, bytesText, sizeText, quoted},
  });
})();
