// The settings page of kivrel. It draws the plug-in's windows as the program's window layer holds
// them (the control tree arrives as JSON over a server-sent event stream) and sends what the user
// does back as actions on those controls, so the window's own rules decide what every change
// means. The live graph and the lamp strip are drawn here from the frames of the same stream, with
// the display's colours and geometry. The silence gate, a setting of this program that the
// plug-in's window has no control for, has a panel of its own beside the window, changed by name.
'use strict';

const SCALE = 1.5;  // page pixels per window pixel
const GRAPH = { left: 10, top: 10, width: 578, height: 252, bins: 576, full: 250 };
const LAMP_STRIP = { width: 272, height: 26 };
const COLOURS = {
  back: [0, 0, 0], peak: [255, 0, 0], bar: [255, 255, 255], curve: [0, 0, 255],
  lampOn: [255, 255, 0], lampOff: [64, 0, 64], face: [212, 208, 200],
};
// Band marker colours of bands 1..8 as the display draws them (R, G, B).
const BAND_COLOURS = [[255, 128, 255], [255, 128, 0], [255, 255, 0], [128, 255, 128],
                      [0, 255, 255], [0, 64, 128], [128, 0, 128], [64, 128, 128]];

// English for the window's texts; the Russian original stays as the tooltip.
const ENGLISH = {
  'Использовать эффекты': 'Use effects',
  'Уровень': 'Level',
  'ЦМУ': 'Colour music',
  'Бегущие огни': 'Running fires',
  'Инвертирование': 'Inversion',
  'Автонастройка': 'Auto-calibration',
  'Нет': 'None',
  'Спектр': 'Spectrum',
  'Обновлять': 'Update',
  'через, мс.': 'every, ms',
  'Уровень:': 'Level:',
  'Сохранять при откл.': 'Keep when off',
  'Отображать графику': 'Show graphics',
  'Длительность свечения ламп': 'Lamp hold time',
  ' мс.': ' ms',
  'Настройка эффектов': 'Effect settings',
  'Центр': 'Centre',
  'Край': 'Edge',
  'Справа': 'From right',
  'Слева': 'From left',
  'Свет': 'Light',
  'Тень': 'Shadow',
  'Чувствительность:': 'Sensitivity:',
  'Нижний предел:': 'Lower limit:',
  'Частота': 'Band',
  'Диапозон': 'Range',
  'От': 'From',
  'До': 'To',
  'Гц': 'Hz',
  'Выберите частоту для каждой лампы:': 'Choose the band of each lamp:',
  'Использовать интервал:': 'Use the interval:',
  'Скорость:': 'Speed:',
  'Настройки': 'Settings',
  'О программе': 'About',
  'Адрес LPT-порта': 'LPT port address',
  'Plug-in WinAmp vis_Kivrel - ЦМУ через LPT-порт.':
      'Plug-in WinAmp vis_Kivrel - colour music through the LPT port.',
  'Если у Вас возникнут какие то вопросы по работе программы, направляейте их по адресу':
      'If you have any questions about the program, send them to',
  'Сайт программы:': 'Program site:',
};
const PAGE_TEXT = {
  en: { connecting: 'connecting…', live: 'live', down: 'no connection: retrying',
        saves: 'every change is saved to ', demo: 'demo: changes last until the demo ends',
        lamps: 'lamps', port: 'port', other: 'Русский', refused: 'Refused: ',
        noGraphics: 'graphics off', programTitle: 'Linux program', gate: 'Silence gate',
        gateOn: 'Keep the lamps dark in silence', gateLevel: 'Quiet up to level',
        gateAfter: 'Dark after', ms: 'ms',
        gateNote: 'While the loudest bin of the spectrum stays at or below the level (the ' +
            'graph\'s scale, 0..250), auto-calibration holds the curve; once the quiet has ' +
            'lasted the time, every lamp goes dark until the music returns. A setting of this ' +
            'program (kivrel settings: silence.gate, silence.level, silence.after); the ' +
            'plug-in has none.' },
  ru: { connecting: 'подключение…', live: 'на связи', down: 'нет связи: повтор',
        saves: 'каждое изменение сохраняется в ', demo: 'демо: изменения живут до конца демо',
        lamps: 'лампы', port: 'порт', other: 'English', refused: 'Отклонено: ',
        noGraphics: 'графика выключена', programTitle: 'Программа для Linux',
        gate: 'Порог тишины', gateOn: 'Гасить лампы в тишине', gateLevel: 'Тишина до уровня',
        gateAfter: 'Гасить через', ms: 'мс',
        gateNote: 'Пока спектр нигде не громче уровня (шкала графика, 0..250), автонастройка ' +
            'не трогает кривую; когда тишина длится заданное время, все лампы гаснут до ' +
            'возвращения музыки. Настройка этой программы (kivrel settings: silence.gate, ' +
            'silence.level, silence.after); в плагине её нет.' },
};

let language = localStorage.getItem('kivrel-language') === 'ru' ? 'ru' : 'en';
let info = { saves: false, settings: '' };
let tree = { forms: [] };
let lastFrame = null;
let connected = false;
const elements = new Map();  // "Form/Control" -> element
const graphImage = { canvas: null, ctx: null, data: null };
window.kivrelPage = { frames: 0, trees: 0, lampByte: null, refused: [], program: null };

function T(text) {
  if (language !== 'en' || text === undefined || text === null) return text;
  const english = ENGLISH[text];
  return english !== undefined ? english : text;
}

function tooltip(text) {
  if (!text) return '';
  if (language === 'en') return ENGLISH[text] !== undefined ? text : '';
  return ENGLISH[text] || '';
}

// ---- Actions ---------------------------------------------------------------------------------

const queue = [];
let sending = false;

// Queued in order; a newer position for the same slider replaces one not yet sent.
function act(action) {
  if (action.action === 'position') {
    const last = queue[queue.length - 1];
    if (last && last.action === 'position' && last.form === action.form &&
        last.control === action.control) {
      queue[queue.length - 1] = action;
      flush();
      return;
    }
  }
  queue.push(action);
  flush();
}

async function flush() {
  if (sending || queue.length === 0) return;
  sending = true;
  const batch = queue.splice(0, queue.length);
  try {
    const response = await fetch('/api/actions', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ actions: batch }),
    });
    if (!response.ok) {
      let text = response.statusText;
      try { text = (await response.json()).error || text; } catch (e) { /* plain text */ }
      showMessage(PAGE_TEXT[language].refused + text);
      window.kivrelPage.refused.push(text);
    }
  } catch (e) {
    showMessage(String(e));
  } finally {
    sending = false;
    if (queue.length) flush();
  }
}

function showMessage(text) {
  const box = document.getElementById('message');
  box.textContent = text;
  box.hidden = false;
  clearTimeout(showMessage.timer);
  showMessage.timer = setTimeout(() => { box.hidden = true; }, 6000);
}

// ---- Drawing the controls --------------------------------------------------------------------

function px(v) { return Math.round(v * SCALE) + 'px'; }

function element(key, create) {
  let el = elements.get(key);
  if (!el) {
    el = create();
    el.dataset.key = key;
    elements.set(key, el);
  }
  return el;
}

function place(el, c) {
  el.style.left = px(c.left);
  el.style.top = px(c.top);
  el.style.width = px(c.width);
  el.style.height = px(c.height);
  el.classList.toggle('hidden', !c.visible);
  el.classList.toggle('disabled', !c.enabled);
  el.dataset.name = c.name;
  el.dataset.kind = c.kind;
}

function captionOf(el, text) {
  el.textContent = T(text);
  const tip = tooltip(text);
  if (tip) el.title = tip; else el.removeAttribute('title');
}

function fontOf(el, c) {
  el.style.color = c.font.colour;
  el.style.fontWeight = c.font.bold ? 'bold' : '';
}

function listItems(el, c, type, formName) {
  const box = el.querySelector('.items') || el.appendChild(document.createElement('div'));
  box.className = 'items';
  const columns = Math.max(1, c.columns || 1);
  box.style.gridTemplateColumns = `repeat(${columns}, 1fr)`;
  // Items go down the columns first, as the window lays them out.
  const rows = Math.ceil(c.items.length / columns);
  box.style.gridTemplateRows = `repeat(${Math.max(1, rows)}, auto)`;
  box.style.gridAutoFlow = 'column';
  while (box.children.length > c.items.length) box.lastChild.remove();
  c.items.forEach((text, i) => {
    let label = box.children[i];
    if (!label) {
      label = document.createElement('label');
      const input = document.createElement('input');
      input.type = type;
      input.name = `${formName}/${c.name}`;
      const span = document.createElement('span');
      label.append(input, span);
      box.appendChild(label);
      input.addEventListener('click', (event) => {
        event.preventDefault();  // the model decides; the next tree shows the result
        if (type === 'radio') act({ form: formName, control: c.name, action: 'select', index: i });
        else act({ form: formName, control: c.name, action: 'toggle', index: i });
      });
    }
    captionOf(label.lastChild, text);
    label.dataset.index = i;
    const input = label.firstChild;
    input.checked = type === 'radio' ? c.itemIndex === i : !!c.checked[i];
    input.disabled = !c.enabled;
  });
}

function drawControl(c, formName, parentEl, isMainForm) {
  const key = `${formName}/${c.name}`;
  let el;
  switch (c.kind) {
    case 'TrackBar':
    case 'SkinSlider': {
      el = element(key, () => {
        const d = document.createElement('div');
        const input = document.createElement('input');
        input.type = 'range';
        input.addEventListener('input', () =>
          act({ form: formName, control: c.name, action: 'position', value: Number(input.value) }));
        input.addEventListener('pointerdown', () => { d.dataset.dragging = '1'; });
        input.addEventListener('pointerup', () => { delete d.dataset.dragging; });
        d.appendChild(input);
        return d;
      });
      const input = el.firstChild;
      input.min = c.min;
      input.max = c.max;
      if (!el.dataset.dragging || queue.length === 0) input.value = c.position;
      input.disabled = !c.enabled;
      if (c.orientation === 'vertical') input.style.writingMode = 'vertical-lr';
      el.dataset.position = c.position;
      break;
    }
    case 'CheckListBox':
      el = element(key, () => document.createElement('div'));
      listItems(el, c, 'checkbox', formName);
      break;
    case 'RadioGroup': {
      el = element(key, () => {
        const d = document.createElement('div');
        d.appendChild(document.createElement('span')).className = 'legend';
        return d;
      });
      captionOf(el.firstChild, c.caption);
      el.firstChild.hidden = !c.caption;
      listItems(el, c, 'radio', formName);
      break;
    }
    case 'CheckBox':
    case 'SkinCheckBox': {
      el = element(key, () => {
        const d = document.createElement('label');
        const input = document.createElement('input');
        input.type = 'checkbox';
        input.addEventListener('click', (event) => {
          event.preventDefault();
          act({ form: formName, control: c.name, action: 'click' });
        });
        d.append(input, document.createElement('span'));
        return d;
      });
      el.firstChild.checked = c.checked;
      el.firstChild.disabled = !c.enabled;
      captionOf(el.lastChild, c.caption);
      break;
    }
    case 'Edit': {
      el = element(key, () => {
        const d = document.createElement('div');
        const input = document.createElement('input');
        input.addEventListener('change', () =>
          act({ form: formName, control: c.name, action: 'text', value: input.value }));
        d.appendChild(input);
        return d;
      });
      el.firstChild.readOnly = c.readOnly;
      if (document.activeElement !== el.firstChild) el.firstChild.value = c.caption;
      el.style.fontSize = px(c.font.height);
      break;
    }
    case 'UpDown': {
      el = element(key, () => {
        const d = document.createElement('div');
        for (const [text, button] of [['▲', 'up'], ['▼', 'down']]) {
          const b = document.createElement('button');
          b.type = 'button';
          b.textContent = text;
          b.dataset.button = button;
          b.addEventListener('click', () =>
            act({ form: formName, control: c.name, action: 'click', button }));
          d.appendChild(b);
        }
        return d;
      });
      for (const b of el.children) b.disabled = !c.enabled;
      break;
    }
    case 'ComboBox': {
      el = element(key, () => {
        const d = document.createElement('div');
        const select = document.createElement('select');
        select.addEventListener('change', () => {
          const index = Number(select.value);
          if (index >= 0) act({ form: formName, control: c.name, action: 'select', index });
        });
        d.appendChild(select);
        return d;
      });
      const select = el.firstChild;
      const wanted = ['', ...c.items].join('\n');
      if (select.dataset.items !== wanted) {
        select.replaceChildren();
        const blank = document.createElement('option');
        blank.value = '-1';
        blank.hidden = true;
        select.appendChild(blank);
        c.items.forEach((text, i) => {
          const o = document.createElement('option');
          o.value = String(i);
          o.textContent = T(text);
          select.appendChild(o);
        });
        select.dataset.items = wanted;
      }
      select.value = String(c.itemIndex);
      select.disabled = !c.enabled;
      break;
    }
    case 'StringGrid':
      el = element(key, () => document.createElement('div'));
      drawGrid(el, c, formName);
      break;
    case 'Label':
    case 'SkinLabel': {
      el = element(key, () => {
        const d = document.createElement('div');
        d.addEventListener('click', () => {
          if (d.classList.contains('clickable'))
            act({ form: formName, control: c.name, action: 'click' });
        });
        return d;
      });
      captionOf(el, c.caption);
      fontOf(el, c);
      el.classList.toggle('clickable', !!c.clickable);
      el.classList.toggle('right', c.alignment === 'right');
      el.classList.toggle('center', c.alignment === 'center');
      break;
    }
    case 'SpeedButton':
    case 'Button': {
      el = element(key, () => {
        const b = document.createElement('button');
        b.type = 'button';
        b.addEventListener('click', () => act({ form: formName, control: c.name, action: 'click' }));
        return b;
      });
      captionOf(el, c.caption);
      el.disabled = !c.enabled;
      break;
    }
    case 'Image': {
      el = element(key, () => {
        const d = document.createElement('div');
        if (isMainForm && c.width === LAMP_STRIP.width && c.height === LAMP_STRIP.height) {
          const canvas = document.createElement('canvas');
          canvas.width = LAMP_STRIP.width;
          canvas.height = LAMP_STRIP.height;
          canvas.className = 'lamps';
          canvas.id = 'lamps';
          d.appendChild(canvas);
        }
        return d;
      });
      break;
    }
    case 'PageControl': {
      el = element(key, () => {
        const d = document.createElement('div');
        d.appendChild(document.createElement('div')).className = 'tabs';
        d.appendChild(document.createElement('div')).className = 'sheetframe';
        return d;
      });
      const tabs = el.firstChild;
      const sheets = c.children.filter((s) => s.kind === 'TabSheet');
      while (tabs.children.length > sheets.length) tabs.lastChild.remove();
      sheets.forEach((sheet, i) => {
        let b = tabs.children[i];
        if (!b) {
          b = document.createElement('button');
          b.type = 'button';
          b.addEventListener('click', () =>
            act({ form: formName, control: c.name, action: 'page', index: i }));
          tabs.appendChild(b);
        }
        captionOf(b, sheet.caption);
        b.dataset.page = sheet.name;
        b.classList.toggle('active', c.activePage === sheet.pageIndex);
      });
      if (sheets.length) {
        const frame = el.children[1];
        frame.style.left = px(sheets[0].left - 2);
        frame.style.top = px(sheets[0].top - 2);
        frame.style.width = px(sheets[0].width + 4);
        frame.style.height = px(sheets[0].height + 4);
      }
      break;
    }
    case 'TabSheet': {
      el = element(key, () => document.createElement('div'));
      break;
    }
    case 'GroupBox': {
      el = element(key, () => {
        const d = document.createElement('div');
        d.appendChild(document.createElement('span')).className = 'legend';
        return d;
      });
      captionOf(el.firstChild, c.caption);
      break;
    }
    default:
      el = element(key, () => document.createElement('div'));
  }
  el.classList.add('c', c.kind);
  place(el, c);
  if (c.kind === 'TabSheet') {
    const owner = parentEl.dataset.activePage;
    el.classList.toggle('hidden', String(c.pageIndex) !== owner);
  }
  if (el.parentNode !== parentEl) parentEl.appendChild(el);
  if (c.kind === 'PageControl') el.dataset.activePage = String(c.activePage);
  for (const child of c.children) drawControl(child, formName, el, isMainForm);
  return el;
}

function drawGrid(el, c, formName) {
  const width = c.colWidths.reduce((a, b) => a + b, 0);
  el.classList.toggle('scroll', c.rowCount * c.rowHeights[0] > c.height);
  let table = el.firstChild;
  if (!table || table.dataset.shape !== `${c.colCount}x${c.rowCount}`) {
    el.replaceChildren();
    table = document.createElement('table');
    table.dataset.shape = `${c.colCount}x${c.rowCount}`;
    for (let row = 0; row < c.rowCount; ++row) {
      const tr = table.insertRow();
      for (let col = 0; col < c.colCount; ++col) {
        const td = tr.insertCell();
        td.dataset.col = col;
        td.dataset.row = row;
        td.addEventListener('click', () =>
          act({ form: formName, control: c.name, action: 'click', col, row }));
      }
    }
    el.appendChild(table);
  }
  table.style.width = px(width);
  for (let row = 0; row < c.rowCount; ++row) {
    const tr = table.rows[row];
    tr.style.height = px(c.rowHeights[row]);
    for (let col = 0; col < c.colCount; ++col) {
      const td = tr.cells[col];
      const text = c.cells[row][col];
      if (td.textContent !== text) td.textContent = text;
      td.style.width = px(c.colWidths[col]);
      td.classList.toggle('on', text === '1' && col > 0 && c.colCount > 8);
      td.classList.toggle('current', col === c.col && row === c.row);
    }
  }
}

function drawForms() {
  const root = document.getElementById('forms');
  const seen = new Set();
  tree.forms.forEach((form, index) => {
    const isMain = index === 0;
    const key = form.name;
    seen.add(key);
    let win = elements.get(`window:${key}`);
    if (!win) {
      win = document.createElement('div');
      win.className = 'window';
      win.dataset.form = form.name;
      const bar = win.appendChild(document.createElement('div'));
      bar.className = 'titlebar';
      bar.appendChild(document.createElement('span'));
      if (!isMain) {
        const close = bar.appendChild(document.createElement('button'));
        close.type = 'button';
        close.textContent = '✕';
        close.addEventListener('click', () => act({ form: form.name, action: 'close' }));
      }
      const client = win.appendChild(document.createElement('div'));
      client.className = 'client';
      if (isMain) addGraph(client, form.name);
      elements.set(`window:${key}`, win);
      if (form.modal) {
        const overlay = document.createElement('div');
        overlay.className = 'overlay';
        overlay.appendChild(win);
        root.appendChild(overlay);
      } else {
        root.insertBefore(win, document.getElementById('program'));
      }
    }
    win.firstChild.firstChild.textContent = T(form.caption);
    win.firstChild.title = tooltip(form.caption);
    win.classList.toggle('disabled-by-modal', !!form.disabled);
    const client = win.children[1];
    client.style.width = px(form.width);
    client.style.height = px(form.height);
    client.style.cursor = form.cursor === -15 ? 'ns-resize' : '';
    for (const child of form.children) drawControl(child, form.name, client, isMain);
  });
  // Windows that closed leave the page, with their controls.
  for (const [key, el] of [...elements]) {
    const formName = key.startsWith('window:') ? key.slice(7) : key.split('/')[0];
    if (!seen.has(formName)) {
      if (key.startsWith('window:')) (el.closest('.overlay') || el).remove();
      elements.delete(key);
    }
  }
  window.kivrelPage.trees += 1;
}

// ---- The graph and the lamps -----------------------------------------------------------------

function addGraph(client, formName) {
  const canvas = document.createElement('canvas');
  canvas.width = GRAPH.width;
  canvas.height = GRAPH.height;
  canvas.className = 'graph';
  canvas.id = 'graph';
  canvas.style.left = px(GRAPH.left);
  canvas.style.top = px(GRAPH.top);
  canvas.style.width = px(GRAPH.width);
  canvas.style.height = px(GRAPH.height);
  client.appendChild(canvas);
  graphImage.canvas = canvas;
  graphImage.ctx = canvas.getContext('2d');
  graphImage.data = graphImage.ctx.createImageData(GRAPH.width, GRAPH.height);
  blankGraph();

  // Window coordinates of the pointer: the graph stands at (GraphLeft, GraphTop).
  const at = (event) => {
    const r = canvas.getBoundingClientRect();
    return {
      x: Math.floor((event.clientX - r.left) * GRAPH.width / r.width) + GRAPH.left,
      y: Math.floor((event.clientY - r.top) * GRAPH.height / r.height) + GRAPH.top,
    };
  };
  const shiftOf = (event) => {
    const s = [];
    if (event.buttons & 1) s.push('left');
    if (event.buttons & 2) s.push('right');
    if (event.buttons & 4) s.push('middle');
    if (event.shiftKey) s.push('shift');
    if (event.ctrlKey) s.push('ctrl');
    if (event.altKey) s.push('alt');
    return s;
  };
  const buttonOf = (event) => ['left', 'middle', 'right'][event.button] || 'left';
  canvas.addEventListener('pointerdown', (event) => {
    canvas.setPointerCapture(event.pointerId);  // moves keep coming while the button is held
    const p = at(event);
    act({ form: formName, action: 'mouseDown', button: buttonOf(event), shift: shiftOf(event), ...p });
    event.preventDefault();
  });
  canvas.addEventListener('pointermove', (event) => {
    act({ form: formName, action: 'mouseMove', shift: shiftOf(event), ...at(event) });
  });
  canvas.addEventListener('pointerup', (event) => {
    act({ form: formName, action: 'mouseUp', button: buttonOf(event), shift: shiftOf(event), ...at(event) });
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
}

function decode(base64) {
  const text = atob(base64);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) out[i] = text.charCodeAt(i);
  return out;
}

function setPixel(data, x, y, rgb) {
  if (x < 0 || y < 0 || x >= GRAPH.width || y >= GRAPH.height) return;
  const i = (y * GRAPH.width + x) * 4;
  data[i] = rgb[0];
  data[i + 1] = rgb[1];
  data[i + 2] = rgb[2];
  data[i + 3] = 255;
}

// A line that leaves out its end point, as the window's canvas draws it.
function line(data, x0, y0, x1, y1, rgb) {
  const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  for (;;) {
    if (x0 === x1 && y0 === y1) return;
    setPixel(data, x0, y0, rgb);
    const e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

function polyline(data, values, rgb) {
  const row = (v) => GRAPH.full + 1 - v;
  for (let b = 0; b + 1 < values.length; ++b) line(data, b + 1, row(values[b]), b + 2, row(values[b + 1]), rgb);
  const last = values.length - 1;
  setPixel(data, last + 1, row(values[last]), rgb);
}

function blankGraph() {
  const { ctx, data } = graphImage;
  if (!ctx) return;
  for (let i = 0; i < data.data.length; i += 4) {
    data.data[i] = COLOURS.face[0];
    data.data[i + 1] = COLOURS.face[1];
    data.data[i + 2] = COLOURS.face[2];
    data.data[i + 3] = 255;
  }
  ctx.putImageData(data, 0, 0);
}

function drawGraph(frame) {
  const { ctx, data: image } = graphImage;
  if (!ctx) return;
  const data = image.data;
  for (let i = 0; i < data.length; i += 4) {
    data[i] = 0; data[i + 1] = 0; data[i + 2] = 0; data[i + 3] = 255;
  }
  const peaks = decode(frame.peaks), bars = decode(frame.bars), curve = decode(frame.curve);
  polyline(data, peaks, COLOURS.peak);
  for (let b = 0; b < bars.length; ++b)
    for (let y = GRAPH.full; y > GRAPH.full - bars[b]; --y) setPixel(data, b + 1, y, COLOURS.bar);
  for (let i = 0; i < 8; ++i) {
    for (const bin of [frame.bandFrom[i], frame.bandTo[i]])
      line(data, bin + 1, 1, bin + 1, GRAPH.height - 1, BAND_COLOURS[i]);
  }
  polyline(data, curve, COLOURS.curve);
  for (let x = 0; x < GRAPH.width; ++x) {
    setPixel(data, x, 0, COLOURS.back);
    setPixel(data, x, GRAPH.height - 1, COLOURS.back);
  }
  for (let y = 0; y < GRAPH.height; ++y) {
    setPixel(data, 0, y, COLOURS.back);
    setPixel(data, GRAPH.width - 1, y, COLOURS.back);
  }
  ctx.putImageData(image, 0, 0);
}

function rgb(c) { return `rgb(${c[0]}, ${c[1]}, ${c[2]})`; }

function drawLamps(lampByte) {
  const canvas = document.getElementById('lamps');
  if (!canvas) return;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, LAMP_STRIP.width, LAMP_STRIP.height);
  ctx.fillStyle = rgb(COLOURS.back);
  ctx.fillRect(0, 0, LAMP_STRIP.width - 1, LAMP_STRIP.height - 1);
  ctx.strokeStyle = rgb(COLOURS.lampOn);
  ctx.lineWidth = 1;
  ctx.strokeRect(1.5, 1.5, 268, 22);
  for (let k = 1; k <= 8; ++k) {
    const on = (lampByte >> (8 - k)) & 1;
    ctx.fillStyle = rgb(on ? COLOURS.lampOn : COLOURS.lampOff);
    ctx.beginPath();
    ctx.arc(4 + 35 * (k - 1) + 9.5, 3 + 9.5, 9.5, 0, 2 * Math.PI);
    ctx.fill();
  }
  canvas.dataset.lampByte = String(lampByte);
  window.kivrelPage.lampByte = lampByte;
}

// Drawn once per animation frame, with the newest frame only.
let framePending = false;
function onFrame(frame) {
  lastFrame = frame;
  window.kivrelPage.frames += 1;
  if (framePending) return;
  framePending = true;
  requestAnimationFrame(() => {
    framePending = false;
    const f = lastFrame;
    if (f.graphics) drawGraph(f); else blankGraph();
    drawLamps(f.graphics ? f.lamp : 0);
    if (graphImage.canvas) graphImage.canvas.dataset.time = String(f.t);
    const hex = (v) => '0x' + v.toString(16).toUpperCase().padStart(2, '0');
    // Without graphics no frames follow, so no byte is shown rather than a stale one.
    document.getElementById('bytes').textContent = f.graphics
        ? `${PAGE_TEXT[language].lamps} ${hex(f.lamp)} · ${PAGE_TEXT[language].port} ${hex(f.port)}`
        : PAGE_TEXT[language].noGraphics;
  });
}

// ---- The silence gate ------------------------------------------------------------------------

// The gate as the engine has it ({"silence.gate":..,"silence.level":..,"silence.after":..}); null
// until the stream has said.
let program = null;
const programPending = {};
let programSending = false;
const GATE_NUMBERS = [
  { name: 'silence.level', slider: 'gate-level', field: 'gate-level-value' },
  { name: 'silence.after', slider: 'gate-after', field: 'gate-after-value' },
];

// One change in flight; the newest value of each name waits for it and goes next.
function setProgram(name, value) {
  programPending[name] = value;
  flushProgram();
}

async function flushProgram() {
  if (programSending || Object.keys(programPending).length === 0) return;
  programSending = true;
  const change = { ...programPending };
  for (const name of Object.keys(change)) delete programPending[name];
  let refused = false;
  try {
    const response = await fetch('/api/settings', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(change),
    });
    let answer = {};
    try { answer = await response.json(); } catch (e) { /* plain text */ }
    if (!response.ok) {
      refused = true;
      const text = answer.error || response.statusText;
      showMessage(PAGE_TEXT[language].refused + text);
      window.kivrelPage.refused.push(text);
    } else if (answer.program) {
      program = answer.program;
    }
  } catch (e) {
    refused = true;
    showMessage(String(e));
  } finally {
    programSending = false;
    drawProgram(refused);  // a refused value gives way to what the engine has
    if (Object.keys(programPending).length) flushProgram();
  }
}

function drawProgramTexts() {
  const text = PAGE_TEXT[language];
  const set = (id, value) => { document.getElementById(id).textContent = value; };
  set('program-title', text.programTitle);
  set('gate-legend', text.gate);
  set('gate-on-text', text.gateOn);
  set('gate-level-text', text.gateLevel);
  set('gate-after-text', text.gateAfter);
  set('gate-after-unit', text.ms);
  set('gate-note', text.gateNote);
}

function drawProgram(reset) {
  if (!program) return;
  const section = document.getElementById('program');
  section.hidden = false;
  const on = !!program['silence.gate'];
  document.getElementById('gate-on').checked = on;
  section.classList.toggle('off', !on);
  for (const g of GATE_NUMBERS) {
    const slider = document.getElementById(g.slider);
    const field = document.getElementById(g.field);
    const value = String(program[g.name]);
    if (reset || (!slider.dataset.dragging && !(g.name in programPending))) slider.value = value;
    if (reset || document.activeElement !== field) field.value = value;
  }
  window.kivrelPage.program = { ...program };
}

function applyRanges(ranges) {
  for (const g of GATE_NUMBERS) {
    const r = ranges && ranges[g.name];
    if (!r) continue;
    for (const id of [g.slider, g.field]) {
      const input = document.getElementById(id);
      input.min = r.min;
      input.max = r.max;
    }
  }
}

function wireProgram() {
  document.getElementById('gate-on').addEventListener('click', (event) => {
    event.preventDefault();  // the engine decides; its answer shows the result
    if (program) setProgram('silence.gate', !program['silence.gate']);
  });
  for (const g of GATE_NUMBERS) {
    const slider = document.getElementById(g.slider);
    const field = document.getElementById(g.field);
    slider.addEventListener('input', () => {
      field.value = slider.value;
      setProgram(g.name, Number(slider.value));
    });
    slider.addEventListener('pointerdown', () => { slider.dataset.dragging = '1'; });
    slider.addEventListener('pointerup', () => { delete slider.dataset.dragging; });
    // Typed values go as typed: the program says what is wrong with one it cannot take.
    field.addEventListener('change', () => {
      const text = field.value.trim();
      setProgram(g.name, text !== '' && Number.isFinite(Number(text)) ? Number(text) : text);
    });
  }
}

// ---- The stream ------------------------------------------------------------------------------

function drawHeader() {
  const text = PAGE_TEXT[language];
  const badge = document.getElementById('connection');
  badge.textContent = connected ? text.live : (drawHeader.failed ? text.down : text.connecting);
  badge.className = 'badge ' + (connected ? 'live' : (drawHeader.failed ? 'down' : ''));
  document.getElementById('saving').textContent =
      info.saves ? text.saves + info.settings : text.demo;
  const button = document.getElementById('language');
  button.textContent = text.other;
  document.documentElement.lang = language;
  drawProgramTexts();
}

function connect() {
  const events = new EventSource('/api/events');
  events.addEventListener('open', () => { connected = true; drawHeader(); });
  events.addEventListener('error', () => {
    connected = false;
    drawHeader.failed = true;
    drawHeader();
  });
  events.addEventListener('info', (e) => {
    info = JSON.parse(e.data);
    applyRanges(info.ranges);
    drawHeader();
  });
  events.addEventListener('program', (e) => { program = JSON.parse(e.data); drawProgram(); });
  events.addEventListener('tree', (e) => { tree = JSON.parse(e.data); drawForms(); });
  events.addEventListener('frame', (e) => onFrame(JSON.parse(e.data)));
}

document.getElementById('language').addEventListener('click', () => {
  language = language === 'en' ? 'ru' : 'en';
  localStorage.setItem('kivrel-language', language);
  drawHeader();
  for (const el of document.querySelectorAll('select')) delete el.dataset.items;
  drawForms();
});

wireProgram();
drawHeader();
connect();
