// The page: Spakuj and Rozpakuj as in the window, on files chosen or dropped.
// All work goes through window.zarvopak (zarvopak.js).
"use strict";

(() => {
  const zp = window.zarvopak;
  const {bytesText, grouped, quoted} = zp.text;
  const $ = (id) => document.getElementById(id);

  // The text area shows the start of a longer text, and the start of a very
  // long line: the whole of it is one download away, and a text area lays
  // out its whole text at once, a long line the slowest (in Chromium 1 MiB
  // of ordinary text takes about a second, a line of 256 K letters with
  // accents four).
  const maxShown = 1024 * 1024;
  const maxShownLine = 10000;

  let job = null; // the job running, at most one
  let downloadUrl = null;

  $("version").textContent = "wersja " + zp.version;

  // A message as the window's error box shows it: a "." is added when the
  // last character sorts after ".".
  function sentence(text) {
    return text && text.at(-1) > "." ? text + "." : text;
  }

  function showStatus(text) {
    $("status").textContent = text;
  }

  function showError(error) {
    $("error").textContent = sentence(error.message ?? String(error));
    $("error").hidden = false;
    const detail = error.detail ?? "";
    $("detail").textContent = detail ? "Komunikat pakera: " + detail : "";
    $("detail").hidden = !detail;
  }

  function clearResult() {
    $("error").hidden = true;
    $("detail").hidden = true;
    $("to-disk").hidden = true;
    $("download").hidden = true;
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
  }

  function offerDownload(blob, name, caption) {
    downloadUrl = URL.createObjectURL(blob);
    const link = $("download");
    link.href = downloadUrl;
    link.download = name;
    link.textContent = `${caption} ${quoted(name)} (${bytesText(blob.size)})`;
    link.hidden = false;
  }

  // "3 strumienie", "5 strumieni", "22 strumienie", "12 strumieni".
  function plural(count, few, many) {
    const [units, tens] = [count % 10, count % 100];
    return `${grouped(count)} ${units >= 2 && units <= 4 && (tens < 12 || tens > 14) ? few : many}`;
  }

  // Whether the text unpacked is the text once packed: files written before
  // the checksum came carry none, and only decode.
  function checksumText({streams, verified}) {
    const several = streams > 1 ? ` (${plural(streams, "strumienie", "strumieni")} jeden po drugim)` : "";
    if (verified === streams) return `suma kontrolna sprawdzona${several}`;
    if (verified === 0) return `bez sumy kontrolnej${several}`;
    return `suma kontrolna sprawdzona w ${grouped(verified)} z ${grouped(streams)} strumieni`;
  }

  function ratio(packed, text) {
    return text > 0 ? `, stopień kompresji ${Math.trunc((packed * 100) / text)}%` : "";
  }

  // The window's choice: valid UTF-8 is shown as UTF-8, anything else in
  // Windows-1250, whose five unassigned bytes show as the replacement
  // character. A zero byte shows as the symbol for NUL, and CR LF, CR and LF
  // each end a line.
  async function isUtf8(blob) {
    const decoder = new TextDecoder("utf-8", {fatal: true, ignoreBOM: true});
    const reader = blob.stream().getReader();
    try {
      for (;;) {
        const {done, value} = await reader.read();
        if (done) {
          decoder.decode();
          return true;
        }
        decoder.decode(value, {stream: true});
      }
    } catch {
      reader.cancel();
      return false;
    }
  }

  async function showText(blob) {
    const utf8 = await isUtf8(blob);
    const start = new Uint8Array(await blob.slice(0, maxShown).arrayBuffer());
    let text = utf8
      ? new TextDecoder("utf-8", {ignoreBOM: true}).decode(start, {stream: blob.size > maxShown})
      : new TextDecoder("windows-1250").decode(start).replace(/[\u0081\u0083\u0088\u0090\u0098]/g, "\ufffd");
    text = text.replace(/\0/g, "\u2400").replace(/\r\n?/g, "\n");
    if (text.endsWith("\n")) text = text.slice(0, -1); // the last line's ending starts no line
    let cut = 0;
    text = text.replace(new RegExp(`^(.{${maxShownLine}}).+$`, "gm"), (line, start) => (++cut, start + " …"));
    $("text").value = text;
    $("text").scrollTop = 0;
    const notes = [];
    if (blob.size > maxShown) notes.push(`Pokazano początek tekstu: ${bytesText(maxShown)} z ${bytesText(blob.size)}.`);
    if (cut) notes.push(`Wiersze dłuższe niż ${grouped(maxShownLine)} znaków (${grouped(cut)}) pokazano do tej długości.`);
    if (notes.length) notes.push("Całość daje przycisk pobierania.");
    $("shown").textContent = notes.join(" ");
    $("shown").hidden = !notes.length;
    return utf8 ? "UTF-8" : "Windows-1250";
  }

  function busy(yes) {
    for (const id of ["pack", "unpack", "mode", "level"]) $(id).disabled = yes;
    $("work").hidden = !yes;
    $("progress").value = 0;
  }

  // Runs one job with the progress bar and the cancel button.
  async function run(op, file, options) {
    busy(true);
    job = zp.start(op, file, {
      name: file.name,
      onProgress: (done, total) => {
        $("progress").value = total > 0 ? done / total : 0;
      },
      ...options,
    });
    try {
      return await job.done;
    } finally {
      job = null;
      busy(false);
    }
  }

  function failed(error, what) {
    if (error.message === "Przerwano") showStatus(`Przerwano ${what}.`);
    else {
      showStatus(`Błąd: ${sentence(error.message)}`);
      showError(error);
    }
  }

  async function pack(file) {
    clearResult();
    showStatus(`Pakowanie ${quoted(file.name)}…`);
    const pieces = [];
    try {
      const result = await run("pack", file, {
        mode: $("mode").value,
        level: Number($("level").value),
        onPiece: (piece) => pieces.push(piece),
      });
      const packed = new Blob(pieces, {type: "application/x-zarvopak"});
      pieces.length = 0;
      offerDownload(packed, result.name, "Pobierz spakowany");
      const encoding = await showText(file);
      showStatus(
        `Spakowano ${quoted(file.name)} do ${quoted(result.name)}: ${bytesText(file.size)} → ` +
          `${bytesText(packed.size)}${ratio(packed.size, file.size)}, ${result.codec}, z sumą kontrolną, ` +
          `tekst w ${encoding}.`,
      );
    } catch (error) {
      failed(error, "pakowanie");
    }
  }

  async function unpack(file) {
    clearResult();
    showStatus(`Rozpakowywanie ${quoted(file.name)}…`);
    const pieces = [];
    try {
      const result = await run("unpack", file, {onPiece: (piece) => pieces.push(piece)});
      const text = new Blob(pieces, {type: "application/octet-stream"});
      pieces.length = 0;
      offerDownload(text, result.name, "Pobierz rozpakowany");
      const encoding = await showText(text);
      showStatus(
        `Rozpakowano ${quoted(file.name)}: ${bytesText(file.size)} → ${bytesText(text.size)}` +
          `${ratio(file.size, text.size)}, ${result.codec}, ${checksumText(result)}, tekst w ${encoding}.`,
      );
    } catch (error) {
      failed(error, "rozpakowywanie");
      // Too large to hold, but the browser can write it straight to disk.
      if (error.tooLarge && "showSaveFilePicker" in window) {
        $("to-disk").hidden = false;
        $("to-disk").onclick = () => unpackToDisk(file);
      }
    }
  }

  // Unpacks a text of any size into a file the user picks: the pieces are
  // written as they come, and a failed or cancelled run leaves the file as
  // it was (the browser writes beside it and replaces it only on close).
  async function unpackToDisk(file) {
    let handle;
    try {
      handle = await window.showSaveFilePicker({suggestedName: file.name.replace(/\.ZarvoPak$/i, "") || "tekst"});
    } catch {
      return; // the user cancelled the dialog
    }
    const writable = await handle.createWritable();
    clearResult();
    showStatus(`Rozpakowywanie ${quoted(file.name)} do ${quoted(handle.name)}…`);
    let written = 0;
    let writes = Promise.resolve();
    try {
      const result = await run("unpack", file, {
        limit: -1,
        onPiece: (piece) => {
          written += piece.length;
          writes = writes.then(() => writable.write(piece));
        },
      });
      await writes;
      await writable.close();
      showStatus(
        `Rozpakowano ${quoted(file.name)} do ${quoted(handle.name)}: ${bytesText(file.size)} → ` +
          `${bytesText(written)}${ratio(file.size, written)}, ${result.codec}, ${checksumText(result)}.`,
      );
    } catch (error) {
      await writes.catch(() => {});
      await writable.abort().catch(() => {});
      failed(error, "rozpakowywanie");
    }
  }

  function isPackedName(name) {
    return /\.ZarvoPak$/i.test(name);
  }

  $("pack").onclick = () => $("pack-file").click();
  $("unpack").onclick = () => $("unpack-file").click();
  $("cancel").onclick = () => job?.cancel();
  for (const [id, command] of [
    ["pack-file", pack],
    ["unpack-file", unpack],
  ]) {
    $(id).onchange = (event) => {
      const file = event.target.files[0];
      event.target.value = ""; // the same file chosen again is a new choice
      if (file && !job) command(file);
    };
  }

  // A dropped .ZarvoPak file is unpacked, any other file packed; of several
  // files the first is taken, as the window does.
  // Anywhere on the page: a file dropped beside the drop area would otherwise
  // take the browser away from the page.
  const drop = $("drop");
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("dropping");
  });
  document.addEventListener("dragleave", (event) => {
    if (!event.relatedTarget) drop.classList.remove("dropping");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("dropping");
    const file = event.dataTransfer.files[0];
    if (file && !job) (isPackedName(file.name) ? unpack : pack)(file);
  });
})();
