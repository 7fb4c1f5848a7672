'use strict';
// Runs a batch file in DOSBox-X (the WebAssembly build of npm's
// `emulators` package) headless under node, on a folder mounted as a DOS
// drive, and writes the folder's files back as the emulator left them.
//
//   node dosboxx_run.js EMULATORS_DIR FOLDER CONF DRIVE BATCH [TIMEOUT_SECONDS]
//
// FOLDER's files go into the folder `drive` of the emulator's file system.
// The [autoexec] added to CONF mounts it as DRIVE, makes FOLDER's empty
// folders (the package takes files only), calls BATCH there and ends by
// writing DONE.TXT into the file system's root, outside the drive. Once
// that is there every file of the drive is copied back (new and changed
// ones written, the ones the run deleted removed). Exit code 0 when
// DONE.TXT came, 2 on a timeout, 3 when the end was shown but DONE.TXT is
// missing, 1 on any other failure.
const fs = require('fs');
const path = require('path');

const [emulatorsDir, folder, confFile, drive, batch, timeoutArg] = process.argv.slice(2);
const timeoutMs = (Number(timeoutArg) || 60) * 1000;
const doneName = 'DONE.TXT';
const doneText = 'VARNEL-RUN-ENDED';
// What the console shows once DONE.TXT is written. It must differ from
// doneText: with echo on, the shell shows the line that writes DONE.TXT
// (doneText and all) before it runs it.
const shownText = 'VARNEL-RUN-SHOWN';
const driveDir = 'drive';

function hostFiles(dir, prefix, out) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const rel = prefix ? prefix + '/' + e.name : e.name;
    if (e.isDirectory()) {
      out.dirs.push(rel);
      hostFiles(path.join(dir, e.name), rel, out);
    } else if (e.isFile()) {
      out.files.push(rel);
    }
  }
  return out;
}

function treeFiles(node, prefix, out) {
  for (const n of node.nodes || []) {
    const rel = prefix ? prefix + '/' + n.name : n.name;
    if (n.nodes !== null && n.nodes !== undefined) {
      out.dirs.push(rel);
      treeFiles(n, rel, out);
    } else {
      out.files.push(rel);
    }
  }
  return out;
}

let phase = 'starting';  // how far the run came, for a crash's message

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  require(path.join(emulatorsDir, 'dist', 'emulators.js'));
  const emulators = globalThis.emulators;  // the package defines a global
  emulators.pathPrefix = path.join(emulatorsDir, 'dist') + '/';
  const before = hostFiles(folder, '', { files: [], dirs: [] });
  // Folders with no file anywhere below them, parents before children.
  const emptyDirs = before.dirs.filter((d) => !before.files.some((f) => f.startsWith(d + '/')));
  const autoexec = ['[autoexec]', 'mount y .', `mount ${drive} ${driveDir}`, `${drive}:`];
  for (const d of emptyDirs) autoexec.push('MD ' + d.split('/').join('\\'));
  autoexec.push(`CALL ${batch}`, `ECHO ${doneText}> Y:\\${doneName}`, `ECHO ${shownText}`);
  const conf = fs.readFileSync(confFile, 'latin1') + '\n' + autoexec.join('\n') + '\n';
  const init = [{ dosboxConf: conf, jsdosConf: { version: '8' } }];
  for (const f of before.files) {
    init.push({ path: driveDir + '/' + f, contents: new Uint8Array(fs.readFileSync(path.join(folder, f))) });
  }
  const ci = await emulators.dosboxXNode(init);
  if (process.env.DOSBOXX_DEBUG) {
    ci.events().onStdout((m) => process.stderr.write(m));
    ci.events().onMessage((t, ...a) => process.stderr.write(t + ' ' + a.join(' ') + '\n'));
  }
  // The autoexec's last line also writes the marker's text to the console;
  // the file system is read only after that, since reading it while the
  // emulator runs makes the WebAssembly build crash now and then, and
  // reading a file that is not there yet never answers.
  phase = 'running the batch file';
  let seen = '';
  const finished = new Promise((resolve) => {
    ci.events().onStdout((m) => {
      seen = (seen + m).slice(-200);
      if (seen.includes(shownText)) resolve(true);
    });
  });
  const timedOut = sleep(timeoutMs).then(() => false);
  let tree = null;
  let ended = false;
  if (await Promise.race([finished, timedOut])) {
    ended = true;
    tree = await ci.fsTree();
    if (!(tree.nodes || []).some((n) => n.name === doneName && n.nodes === null)) tree = null;
  }
  if (tree !== null) {
    const drive = tree.nodes.find((n) => n.name === driveDir) || { nodes: [] };
    const after = treeFiles(drive, '', { files: [], dirs: [] });
    for (const d of after.dirs) fs.mkdirSync(path.join(folder, d), { recursive: true });
    for (const f of after.files) {
      fs.writeFileSync(path.join(folder, f), Buffer.from(await ci.fsReadFile(driveDir + '/' + f)));
    }
    const kept = new Set(after.files);
    for (const f of before.files) if (!kept.has(f)) fs.rmSync(path.join(folder, f));
    const keptDirs = new Set(after.dirs);
    for (const d of before.dirs.reverse()) {
      if (!keptDirs.has(d)) fs.rmSync(path.join(folder, d), { recursive: true, force: true });
    }
  }
  phase = tree !== null ? 'ending after the results were copied back' : 'ending';
  await ci.exit();
  if (tree === null && ended) {
    // The console showed the end, yet its file is not in the file system:
    // the emulator lost the write. Such a run says nothing of the test.
    console.error('DOSBox-X showed the end of the run but its ' + doneName + ' is missing');
    return 3;
  }
  return tree !== null ? 0 : 2;
}

// The package's minified code would otherwise print one huge source line
// before its message.
function fail(e) {
  console.error('DOSBox-X failed while ' + phase + ': ' + (e && e.stack ? e.stack.split('\n').slice(0, 4).join('\n') : String(e)));
  process.exit(1);
}
process.on('uncaughtException', fail);
process.on('unhandledRejection', fail);

main().then((code) => process.exit(code), fail);
