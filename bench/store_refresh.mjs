// One board refresh's reads (listGroups, listOpenTasksForToday, listDoneTasks, one after another
// as the board runs them) with 200 open tasks and 10,000 completed ones: through the page's task
// store and the real database bridge (build/bridge-harness), beside the same three statements run
// by the sqlite3 command-line tool on the same file. Median of 20 runs each, after a warm-up.
//   node bench/store_refresh.mjs
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ROOT = dirname(dirname(fileURLToPath(import.meta.url)));
const HARNESS = join(ROOT, 'build', 'bridge-harness');
const RUNS = 20;
const WARMUP = 3;
const OPEN = 200;
const DONE = 10000;

if (!existsSync(HARNESS)) throw new Error(`${HARNESS} is missing: run \`make build\` first`);
if (spawnSync('sqlite3', ['-version']).status !== 0) throw new Error('sqlite3 is missing: run `make setup`');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The store is TypeScript: bundle it with the page's own esbuild, as the page build would.
async function loadStore(work) {
  const esbuild = createRequire(join(ROOT, 'page', 'package.json'))('esbuild');
  const out = join(work, 'store.mjs');
  await esbuild.build({
    entryPoints: [join(ROOT, 'page', 'src', 'lib', 'store', 'taskStore.ts')],
    bundle: true,
    format: 'esm',
    platform: 'neutral',
    outfile: out,
    logLevel: 'error',
  });
  return import(pathToFileURL(out).href);
}

// The harness speaks JSON lines; replies may come out of order, matched by id.
function startHarness(dataHome) {
  const child = spawn(HARNESS, [], { env: { ...process.env, XDG_DATA_HOME: dataHome }, stdio: ['pipe', 'pipe', 'inherit'] });
  const pending = new Map();
  let nextId = 1;
  child.stdout.setEncoding('utf8');
  // A reply of the whole history is megabytes long: keep its pieces and join them once.
  let pieces = [];
  child.stdout.on('data', (chunk) => {
    let nl;
    while ((nl = chunk.indexOf('\n')) >= 0) {
      pieces.push(chunk.slice(0, nl));
      chunk = chunk.slice(nl + 1);
      const reply = JSON.parse(pieces.join(''));
      pieces = [];
      const call = pending.get(reply.id);
      pending.delete(reply.id);
      if (reply.ok) call.resolve(reply.value);
      else call.reject(new Error(reply.error));
    }
    if (chunk) pieces.push(chunk);
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return {
    invoke(cmd, args) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        child.stdin.write(`${JSON.stringify({ id, op: cmd.replace(/^db\./, ''), args })}\n`);
      });
    },
    close: () => (child.stdin.end(), exited),
  };
}

// One sqlite3 process kept open, as the bridge keeps its connections: each run sends the three
// statements and a marker, and ends when the marker's row has come back.
function startSqlite(file, today) {
  const child = spawn('sqlite3', ['-bail', file], { stdio: ['pipe', 'pipe', 'inherit'] });
  child.stdout.setEncoding('utf8');
  let tail = '';
  let waiting;
  child.stdout.on('data', (chunk) => {
    tail = (tail + chunk).slice(-200);
    if (waiting && tail.includes(waiting.marker)) {
      const done = waiting.resolve;
      waiting = undefined;
      tail = '';
      done();
    }
  });
  child.stdin.write(`.mode json\n.parameter set $1 "'${today}'"\n`);
  let n = 0;
  return {
    run(statements) {
      const marker = `"marker":"end-${++n}"`;
      return new Promise((resolve) => {
        waiting = { marker, resolve };
        child.stdin.write(`${statements.join(';\n')};\nSELECT 'end-${n}' AS marker;\n`);
      });
    },
    close: () => new Promise((resolve) => (child.on('exit', resolve), child.stdin.end())),
  };
}

async function time(runs, once) {
  const times = [];
  for (let i = 0; i < WARMUP + runs; i++) {
    const start = performance.now();
    await once();
    if (i >= WARMUP) times.push(performance.now() - start);
  }
  return median(times);
}

const work = mkdtempSync(join(tmpdir(), 'quillet-bench-'));
try {
  const { createStore } = await loadStore(work);
  const harness = startHarness(work);
  const store = createStore({ invoke: harness.invoke });
  const db = await store.openDatabase();
  const today = store.todayString();

  for (const name of ['Work', 'Home', 'Errands', 'Reading', 'Health', 'Money']) await store.addGroup(name);
  for (let i = 1; i <= OPEN; i++) {
    await store.addTask(`open task ${i}: pick up the parcel at the post office`, i % 4 === 0 ? null : (i % 6) + 1);
  }
  for (let id = 9; id <= OPEN; id += 9) await store.setTaskUrgent({ id }, true);
  // The history as the page writes it: one completion every 37 minutes back from now.
  await harness.invoke('db.execute', {
    db,
    query: `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${DONE})
      INSERT INTO tasks (content, done, urgent, group_id, due_date, completed_at)
      SELECT 'finished task ' || i || ': answer the letter from the landlord', 1, i % 7 = 0,
             CASE WHEN i % 4 = 0 THEN NULL ELSE (i % 6) + 1 END,
             date($1, '-' || (i * 37 / 1440) || ' days'),
             strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (i * 37) || ' minutes')
      FROM n`,
    values: [today],
  });

  const [groups, open, done] = [await store.listGroups(), await store.listOpenTasksForToday(), await store.listDoneTasks()];
  if (groups.length !== 6 || open.length !== OPEN || done.length !== DONE) {
    throw new Error(`unexpected data: ${groups.length} groups, ${open.length} open, ${done.length} completed`);
  }

  const viaHarness = await time(RUNS, async () => {
    await store.listGroups();
    await store.listOpenTasksForToday();
    await store.listDoneTasks();
  });
  await harness.close();

  const file = join(work, 'com.quillhaus.app', 'todo.db');
  const statements = [
    'SELECT id, name, color, sort FROM task_groups ORDER BY sort, id',
    'SELECT * FROM tasks WHERE due_date = $1 AND done = 0 ORDER BY urgent DESC, id DESC',
    'SELECT * FROM tasks WHERE done = 1 ORDER BY completed_at DESC, id DESC',
  ];
  const sqlite = startSqlite(file, today);
  const direct = await time(RUNS, () => sqlite.run(statements));
  await sqlite.close();

  // For scale: the tool started afresh for every refresh, as one would time it by hand.
  const script = join(work, 'refresh.sql');
  writeFileSync(script, `.mode json\n.parameter set $1 "'${today}'"\n${statements.join(';\n')};\n`);
  const oneShot = await time(RUNS, () => new Promise((resolve, reject) => {
    const child = spawn('sqlite3', ['-bail', file, `.read ${script}`], { stdio: ['ignore', 'pipe', 'inherit'] });
    child.stdout.resume();
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`sqlite3 exited with ${code}`))));
  }));

  const ms = (x) => `${x.toFixed(2)} ms`;
  console.log(`store refresh reads (6 groups, ${OPEN} open tasks today, ${DONE} completed), median of ${RUNS} runs:`);
  console.log(`  task store through the bridge harness: ${ms(viaHarness)}`);
  console.log(`  sqlite3 tool, one open process:        ${ms(direct)}`);
  console.log(`  ratio: ${(viaHarness / direct).toFixed(2)}x   (goal: within 3x)`);
  console.log(`  (sqlite3 tool started per refresh:     ${ms(oneShot)})`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
