// The settings page in a real browser against a real kivrel process.
//
// kivrel plays the demo clip with the demo settings (a copy, so saving is seen), its bytes into a
// file and the page on a free loopback port; headless Chromium opens the page and checks, by the
// pixels and the engine's own records, that the graph is drawn, that the lamps follow the music,
// that moving a slider on the page changes the engine's bytes and the settings file, and that
// drawing on the graph changes the curve. A screenshot of the page stays in the output folder.
// Then the silence gate: switched on and set on the page's own panel, it darkens the lamps of the
// music once the time has passed (with the level at full scale everything counts as quiet), lets
// them follow the music again at a low level, refuses a time out of range, and is saved: after a
// restart (kivrel web on the same file) the page and the file show it, and a --silence-gate
// given at start shows on the page without changing the file.
//
// node settings_page_test.cjs --kivrel PROGRAM --wav DEMO.wav --settings DEMO.reg
//      --modules NODE_MODULES --out FOLDER
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['kivrel', 'wav', 'settings', 'modules', 'out']) {
  if (!args[need]) { console.error(`missing --${need}`); process.exit(2); }
}
const puppeteer = require(path.resolve(args.modules, 'puppeteer-core'));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}
async function until(what, fn, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The values of the REGEDIT4 file: numbers and binary values as lists of 32-bit numbers.
function readSettings(file) {
  const text = fs.readFileSync(file, 'latin1').replace(/\\\r?\n\s*/g, '');
  const values = {};
  for (const m of text.matchAll(/^"([^"]+)"=(dword|hex):([0-9a-fA-F,]*)/gm)) {
    if (m[2] === 'dword') { values[m[1]] = parseInt(m[3], 16); continue; }
    const bytes = m[3].split(',').filter(Boolean).map((h) => parseInt(h, 16));
    const words = [];
    for (let i = 0; i + 3 < bytes.length; i += 4)
      words.push(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    values[m[1]] = words;
  }
  return values;
}

// kivrel in the background; `url()` waits for the address it prints, `stop()` is Ctrl-C.
function startKivrel(argv) {
  const child = spawn(args.kivrel, argv, { stdio: ['ignore', 'ignore', 'pipe'] });
  const run = { child, stderr: '' };
  child.stderr.on('data', (d) => { run.stderr += d; });
  run.exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  run.url = () => until('the page address',
                        () => (run.stderr.match(/settings page at (http:\/\/\S+)/) || [])[1], 30000);
  run.stop = () => { child.kill('SIGINT'); return run.exited; };
  return run;
}

async function main() {
  fs.mkdirSync(args.out, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrel-page-'));
  const settings = path.join(work, 'settings.reg');
  const bytesFile = path.join(work, 'bytes.bin');
  fs.copyFileSync(args.settings, settings);

  let kivrel = startKivrel(['play', args.wav, '--settings', settings, '--no-sound',
                            '--output', `bytes:${bytesFile}`, '--web', '127.0.0.1:0']);
  let browser;
  let profile;
  try {
    const url = await kivrel.url();
    console.log(`page at ${url}`);

    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kivrel-chromium-'));
    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                   '--disable-background-networking', '--disable-component-update', '--disable-sync',
                   `--user-data-dir=${profile}`, '--window-size=1000,900', '--hide-scrollbars'];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      ignoreDefaultArgs: true,
      args: flags,
      pipe: true,
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 900 });
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(String(e)));
    await page.goto(url);

    // ---- The graph is drawn ----------------------------------------------------------------
    await page.waitForFunction(() => window.kivrelPage.frames > 10 && document.getElementById('lamps'));
    await sleep(300);
    const colours = await page.evaluate(() => {
      const c = document.getElementById('graph');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const count = { white: 0, blue: 0, red: 0, black: 0, band1: 0, other: 0 };
      for (let i = 0; i < d.length; i += 4) {
        const [r, g, b] = [d[i], d[i + 1], d[i + 2]];
        if (r === 255 && g === 255 && b === 255) count.white++;
        else if (r === 0 && g === 0 && b === 255) count.blue++;
        else if (r === 255 && g === 0 && b === 0) count.red++;
        else if (r === 0 && g === 0 && b === 0) count.black++;
        else if (r === 255 && g === 128 && b === 255) count.band1++;
        else count.other++;
      }
      return count;
    });
    check(colours.black > 578 * 252 / 2, `graph: black background (${colours.black} pixels)`);
    check(colours.white > 50, `graph: white bars of the music (${colours.white} pixels)`);
    check(colours.blue >= 576, `graph: the blue reference curve (${colours.blue} pixels)`);
    check(colours.red > 100, `graph: the red peak line (${colours.red} pixels)`);
    check(colours.band1 > 100, `graph: band 1's markers in its colour (${colours.band1} pixels)`);

    // ---- English labels, the window's Russian texts as tooltips ----------------------------
    const legend = await page.$eval('[data-name="GroupBox4"] .legend', (e) => [e.textContent, e.title]);
    check(legend[0] === 'Use effects' && legend[1] === 'Использовать эффекты',
          `labels: "${legend[0]}" with the tooltip "${legend[1]}"`);

    // ---- The lamps follow the music --------------------------------------------------------
    const seen = new Set();
    for (let i = 0; i < 60; ++i) {
      seen.add(await page.evaluate(() => window.kivrelPage.lampByte));
      await sleep(50);
    }
    check(seen.size >= 3, `lamps: ${seen.size} different lamp bytes in 3 s`);
    const strip = await page.evaluate(() => {
      const c = document.getElementById('lamps');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const at = (x, y) => { const i = (y * c.width + x) * 4; return [d[i], d[i + 1], d[i + 2]]; };
      const byte = Number(c.dataset.lampByte);
      const centres = [];
      for (let k = 1; k <= 8; ++k) centres.push(at(4 + 35 * (k - 1) + 9, 12));
      return { byte, centres };
    });
    let stripOk = true;
    strip.centres.forEach((rgb, i) => {
      const on = (strip.byte >> (7 - i)) & 1;
      const want = on ? [255, 255, 0] : [64, 0, 64];
      if (rgb.join() !== want.join()) stripOk = false;
    });
    check(stripOk, `lamps: the strip's circles show byte 0x${strip.byte.toString(16)} (lamp 1 leftmost)`);

    // ---- Drawing on the graph changes the curve ---------------------------------------------
    const curveBefore = readSettings(settings).Config;
    const box = await (await page.$('#graph')).boundingBox();
    const scale = box.width / 578;
    const bin = 570;  // segment 23: bins 551..575, up to the top
    const x = box.x + (bin + 0.5) * scale;
    const row0 = 251 - curveBefore[bin];  // the curve's row; the pointer goes from it to row 0
    const y0 = box.y + (row0 + 0.5) * scale;
    await page.mouse.move(x, y0);
    await page.mouse.down();
    for (let step = 1; step <= 10; ++step) await page.mouse.move(x, y0 - (row0 * step / 10) * scale);
    await page.mouse.up();
    // Each move is saved as it comes; the last one puts the segment at the top.
    const raised = await until('the curve saved', () => {
      const c = readSettings(settings).Config;
      return c[bin] === 250 ? c : null;
    }, 5000).catch(() => readSettings(settings).Config);
    check(raised.slice(551).every((v) => v === 250) && raised[550] === curveBefore[550] &&
          curveBefore[bin] < 250,
          `curve: segment 23 dragged to the top (bin ${bin}: ${curveBefore[bin]} -> ${raised[bin]}), bin 550 untouched`);
    await sleep(300);
    const curveRow = await page.evaluate((b) => {
      const c = document.getElementById('graph');
      const d = c.getContext('2d').getImageData(b + 1, 0, 1, c.height).data;
      for (let y = 0; y < c.height; ++y) if (d[y * 4] === 0 && d[y * 4 + 1] === 0 && d[y * 4 + 2] === 255) return y;
      return -1;
    }, bin);
    check(curveRow === 251 - raised[bin], `graph: the curve of bin ${bin} drawn on row ${curveRow}`);

    // ---- A slider changes the engine's bytes and the settings file --------------------------
    // Band 1 (the kick, lamp 1) moved to the top bin, where only a little hiss is under the curve
    // just raised to full scale, at the lowest sensitivity: lamp 1 stops following the music.
    const bitOfLamp1 = 0x80;
    const bytesBefore = fs.readFileSync(bytesFile);
    const recent = (buf, n) => buf.subarray(Math.max(0, buf.length - n));
    const toggles = (buf) => { let n = 0; for (let i = 1; i < buf.length; ++i) if ((buf[i] ^ buf[i - 1]) & bitOfLamp1) n++; return n; };
    const togglesBefore = toggles(recent(bytesBefore, 3000));
    check(togglesBefore >= 2, `bytes: lamp 1 switches with the kick before (${togglesBefore} times in 3 s)`);

    const fileBefore = readSettings(settings);
    await page.select('[data-name="ComboBox2"] select', '0');           // band 1
    await page.waitForFunction(() => document.querySelector('[data-name="Label16"]').style.color === 'rgb(255, 0, 0)');
    await page.click('[data-name="Label17"]');                          // its last bin
    await page.waitForFunction(() => document.querySelector('[data-name="Label17"]').style.color === 'rgb(255, 0, 0)');
    const moveSlider = async (name, value) => {
      await page.$eval(`[data-name="${name}"] input`, (input, v) => {
        input.value = String(v);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }, value);
      await page.waitForFunction((n, v) => document.querySelector(`[data-name="${n}"]`).dataset.position === String(v), {}, name, value);
    };
    await moveSlider('TrackBar5', 575);
    await page.click('[data-name="Label16"]');                          // its first bin
    await page.waitForFunction(() => document.querySelector('[data-name="Label16"]').style.color === 'rgb(255, 0, 0)');
    await moveSlider('TrackBar5', 575);
    await moveSlider('TrackBar6', 30);
    await moveSlider('TrackBar6', 1);
    const labels = await page.evaluate(() => ['Label16', 'Label17', 'Label13'].map((n) => document.querySelector(`[data-name="${n}"]`).textContent));
    check(labels[0] === '575' && labels[1] === '575' && labels[2] === '21850',
          `page: band 1 now 575..575, ${labels[2]} Hz (labels ${labels.join(', ')})`);
    const sizeAtChange = fs.statSync(bytesFile).size;
    await sleep(3500);  // the hold time runs out, then three seconds of music
    const after = fs.readFileSync(bytesFile).subarray(sizeAtChange + 500);
    const togglesAfter = toggles(after);
    check(after.length > 2000 && togglesAfter === 0,
          `bytes: lamp 1 stays still once its band is silent (${togglesAfter} switches in ${after.length} ticks)`);
    const fileAfter = readSettings(settings);
    check(fileBefore.CMU[0] !== 575 && fileAfter.CMU[0] === 575 && fileAfter.CMU[8] === 575,
          `settings file: band 1 saved as ${fileAfter.CMU[0]}..${fileAfter.CMU[8]} (was ${fileBefore.CMU[0]}..${fileBefore.CMU[8]})`);
    check(fileAfter.SensCMU[0] === 1, `settings file: band 1's sensitivity saved as ${fileAfter.SensCMU[0]} (was ${fileBefore.SensCMU[0]})`);

    // ---- Keep a picture ---------------------------------------------------------------------
    const shot = path.join(args.out, 'settings-page.png');
    await page.screenshot({ path: shot });
    console.log(`screenshot: ${shot}`);

    // ---- The silence gate on the page's own panel ------------------------------------------
    const gateShown = () => page.evaluate(() => window.kivrelPage.program);
    const gateOnPage = () => page.evaluate(() => ({
      on: document.getElementById('gate-on').checked,
      level: document.getElementById('gate-level-value').value,
      levelSlider: document.getElementById('gate-level').value,
      after: document.getElementById('gate-after-value').value,
      visible: !document.getElementById('program').hidden,
    }));
    const gateIs = (on, level, after) => page.waitForFunction((o, l, a) => {
      const p = window.kivrelPage.program;
      return p && p['silence.gate'] === o && p['silence.level'] === l && p['silence.after'] === a;
    }, { timeout: 5000 }, on, level, after).then(() => true, () => false);
    const typeInto = async (selector, text) => {
      await page.click(selector, { clickCount: 3 });
      await page.keyboard.type(text);
      await page.keyboard.press('Tab');  // the field's change: the value goes when it is left
    };
    const slideTo = (selector, value) => page.$eval(selector, (input, v) => {
      input.value = String(v);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }, value);
    const fromEngine = () => page.evaluate(async () => (await (await fetch('/api/settings')).json()).program);
    const lit = (buf) => buf.some((b) => b !== 0);

    check(await gateIs(false, 5, 1000) && (await gateOnPage()).visible,
          `gate: the panel shows it off, level 5, 1000 ms at first (${JSON.stringify(await gateShown())})`);
    await page.click('#gate-on');
    const switchedOn = await gateIs(true, 5, 1000);
    check(switchedOn && (await gateOnPage()).on, 'gate: the switch on the page turns it on');
    await typeInto('#gate-after-value', '400');
    check(await gateIs(true, 5, 400), 'gate: 400 ms typed into the time field');
    // At level 5 the music is louder than quiet: the lamps follow it as before.
    const beforeQuiet = fs.readFileSync(bytesFile).subarray(-1500);
    check(lit(beforeQuiet), 'bytes: lamps lit by the music with the gate on at level 5');
    // At full scale everything is quiet: calibration holds and the lamps go dark 400 ms later.
    // The ticks are counted from just before the change; the page has seen it `seenAt` ticks on.
    const sizeBeforeQuiet = fs.statSync(bytesFile).size;
    await slideTo('#gate-level', 250);
    check(await gateIs(true, 250, 400), 'gate: level 250 set with the slider');
    const seenAt = fs.statSync(bytesFile).size - sizeBeforeQuiet;
    const engineGate = await fromEngine();
    check(engineGate['silence.gate'] === true && engineGate['silence.level'] === 250 &&
          engineGate['silence.after'] === 400,
          `gate: the running engine has it (${JSON.stringify(engineGate)})`);
    await sleep(2600);
    const quiet = fs.readFileSync(bytesFile).subarray(sizeBeforeQuiet);
    const lastLit = quiet.findLastIndex((b) => b !== 0);
    check(quiet.length > 2000 && lastLit >= 200 && lastLit <= seenAt + 400 + 200 &&
          quiet.length - lastLit > 1500,
          `bytes: lamps still follow the music in the quiet time, then dark (last lit ${lastLit} ms ` +
          `after the change was sent, which the page saw after ${seenAt} ms; ` +
          `${quiet.length - lastLit - 1} dark ticks after it)`);
    check(await page.evaluate(() => window.kivrelPage.lampByte) === 0, 'page: the lamp strip is dark');
    // Back to level 5: the first louder moment opens the gate.
    await slideTo('#gate-level', 5);
    check(await gateIs(true, 5, 400), 'gate: level 5 again with the slider');
    const sizeAtOpen = fs.statSync(bytesFile).size;
    await sleep(1500);
    const open = fs.readFileSync(bytesFile).subarray(sizeAtOpen);
    check(new Set(open).size >= 3, `bytes: the lamps follow the music again (${new Set(open).size} lamp bytes)`);
    // A time out of range is refused with the reason, and the field shows what the engine has.
    await typeInto('#gate-after-value', '70000');
    const refusal = await until('the refusal', () => page.evaluate(
        () => window.kivrelPage.refused.find((t) => t.includes('silence.after'))), 5000).catch(() => '');
    const message = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
    check(refusal.includes('silence.after wants a whole number 0..60000 ms, not \'70000\'') &&
          message.includes(refusal), `gate: 70000 ms refused: "${message}"`);
    check((await gateOnPage()).after === '400' && await gateIs(true, 5, 400),
          'gate: the field goes back to 400 ms, the engine keeps it');
    const saved = await until('the gate saved', () => {
      const v = readSettings(settings);
      return v.SilenceGate === 1 && v.SilenceLevel === 5 && v.SilenceAfter === 400 ? v : null;
    }, 5000).catch(() => readSettings(settings));
    check(saved.SilenceGate === 1 && saved.SilenceLevel === 5 && saved.SilenceAfter === 400,
          `settings file: the gate saved while the program runs (${saved.SilenceGate}, ${saved.SilenceLevel}, ${saved.SilenceAfter})`);
    check(pageErrors.length === 0, `no script errors on the page ${pageErrors.join('; ')}`);

    // ---- After a restart: the file's values on the page -------------------------------------
    let code = await kivrel.stop();
    check(code === 0, `kivrel play ended by Ctrl-C with exit code ${code}`);
    const afterRun = readSettings(settings);
    check(afterRun.SilenceGate === 1 && afterRun.SilenceLevel === 5 && afterRun.SilenceAfter === 400 &&
          afterRun.CMU[0] === 575, 'settings file: the gate and the band kept after the run ended');
    kivrel = startKivrel(['web', '--settings', settings, '--web', '127.0.0.1:0']);
    await page.goto(await kivrel.url());
    const restarted = await gateIs(true, 5, 400);
    let shown = await gateOnPage();
    check(restarted && shown.on && shown.level === '5' && shown.levelSlider === '5' && shown.after === '400',
          `restart: the page shows the saved gate (${JSON.stringify(shown)})`);
    await page.reload();
    const reloaded = await gateIs(true, 5, 400);
    shown = await gateOnPage();
    check(reloaded && shown.on && shown.after === '400', 'restart: the same after a reload');
    code = await kivrel.stop();
    check(code === 0, `kivrel web ended by Ctrl-C with exit code ${code}`);

    // ---- --silence-gate at start: shown on the page, for that run only ---------------------
    kivrel = startKivrel(['web', '--settings', settings, '--web', '127.0.0.1:0',
                          '--silence-gate', 'off']);
    await page.goto(await kivrel.url());
    const overridden = await gateIs(false, 5, 400);
    shown = await gateOnPage();
    check(overridden && !shown.on && shown.after === '400',
          `--silence-gate off: the page shows the gate off (${JSON.stringify(shown)})`);
    code = await kivrel.stop();
    check(code === 0, `kivrel web ended by Ctrl-C with exit code ${code}`);
    kivrel = null;
    check(readSettings(settings).SilenceGate === 1, 'settings file: still on after the run with --silence-gate off');
    check(pageErrors.length === 0, `no script errors on the page ${pageErrors.join('; ')}`);
  } finally {
    if (browser) await browser.close();
    if (kivrel) {
      const code = await kivrel.stop();
      check(code === 0, `kivrel ended by Ctrl-C with exit code ${code}`);
      if (failures) console.log(kivrel.stderr);
    }
    for (const d of [work, profile]) if (d) fs.rmSync(d, { recursive: true, force: true });
  }
  process.exit(failures ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
