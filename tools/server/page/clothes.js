// The costume catalogue: the player picks a body (race and gender), the outfit to replace and the
// look to show instead, queues one swap per body and hands the list to the tool through
// window.external. The catalogue comes from clothes.json beside this page, so every server
// serves its own. Nothing here may throw into the page: each entry point runs guarded.
(function() {
'use strict';

var TEXT = {
  noHost: '未检测到 Vestra 换装工具：请在 Vestra 中打开本页。现在只能浏览服装。',
  noHostAction: '需要在 Vestra 中打开本页才能换装。',
  catalogueFailed: '服装目录加载失败，请稍后刷新页面。',
  noFrom: '这个体型暂时没有可替换的服装。',
  noMatch: '没有名称相符的服装。',
  pickFromFirst: '请先在左边选一套要替换的服装。',
  pickHint: '选好要替换的服装和换成的外观后，加入换装列表。',
  queueEmpty: '列表是空的：挑选服装后点“加入换装列表”。',
  queueNeeded: '请先把至少一套换装加入列表。',
  replacedSameBody: '同一体型只保留一套换装，已用新的选择替换。',
  added: '已加入换装列表。',
  working: '正在处理，请在弹出的窗口中查看进度……',
  applyDone: '换装完成：列表中的换装已全部生效。',
  applyFailed: '换装未完成，游戏文件没有丢失。',
  restoreDone: '还原完成：游戏已恢复原本的服装。',
  restoreFailed: '还原未完成，游戏文件没有丢失。',
  nothingInForce: '暂无生效的换装。',
  reportUnreadable: '读取当前换装失败。',
  unexpected: '页面出了点问题，请刷新后再试。',
  remove: '移除',
  arrow: ' → '
};
var NOTHING_APPLIED_ID = '9999';

var state = {
  catalogue: {races: [], genders: [], outfits: {}, outfitOrder: [], swaps: []},
  race: '',
  gender: '',
  fromId: '',
  toId: '',
  filter: '',
  queue: [],
  busy: false,
  current: []
};

function byId(id) {
  return document.getElementById(id);
}

function guard(action) {
  return function() {
    try {
      return action.apply(this, arguments);
    } catch (error) {
      showResult('failed', TEXT.unexpected);
      return undefined;
    }
  };
}

// ---- the tool's methods ----

function hostMethod(name) {
  try {
    var host = window.external;
    return host && typeof host[name] === 'function' ? host : null;
  } catch (error) {
    return null;
  }
}

function hasHost() {
  return !!(
      hostMethod('applyCloth') && hostMethod('recoverAll') && hostMethod('getCurrentClothes'));
}

// Calls a method of the tool; answered(reached, value) gets the value, also when the tool
// answers with a promise. A call that throws counts as not reached.
function callHost(name, args, answered) {
  var host = hostMethod(name);
  if (!host) {
    answered(false, undefined);
    return;
  }
  var value;
  try {
    value = host[name].apply(host, args);
  } catch (error) {
    answered(false, undefined);
    return;
  }
  if (value && typeof value.then === 'function') {
    value.then(
        guard(function(v) {
          answered(true, v);
        }),
        guard(function() {
          answered(false, undefined);
        }));
  } else {
    answered(true, value);
  }
}

// ---- the catalogue ----

function isText(value) {
  return typeof value === 'string' && value.length > 0;
}

function readCatalogue(data) {
  var catalogue = {races: [], genders: [], outfits: {}, outfitOrder: [], swaps: []};
  if (!data || typeof data !== 'object') return catalogue;
  var outfits = Array.isArray(data.outfits) ? data.outfits : [];
  outfits.forEach(function(outfit) {
    if (!outfit || !isText(outfit.id) || !isText(outfit.name) || !isText(outfit.race) ||
        !isText(outfit.gender) || catalogue.outfits.hasOwnProperty(outfit.id)) {
      return;
    }
    catalogue.outfits[outfit.id] = {
      id: outfit.id,
      name: outfit.name,
      race: outfit.race,
      gender: outfit.gender,
      picture: typeof outfit.picture === 'string' ? outfit.picture : ''
    };
    catalogue.outfitOrder.push(outfit.id);
  });
  var swaps = Array.isArray(data.swaps) ? data.swaps : [];
  swaps.forEach(function(swap) {
    if (!swap || !isText(swap.pack) || typeof swap.clothesId !== 'number' ||
        swap.clothesId % 1 !== 0 || !catalogue.outfits.hasOwnProperty(swap.from) ||
        !catalogue.outfits.hasOwnProperty(swap.to)) {
      return;
    }
    var from = catalogue.outfits[swap.from];
    var to = catalogue.outfits[swap.to];
    if (from.race !== to.race || from.gender !== to.gender || swap.from === swap.to) return;
    catalogue.swaps.push(
        {from: swap.from, to: swap.to, pack: swap.pack, clothesId: swap.clothesId});
  });
  catalogue.races = listOf(data.races, 'race', catalogue);
  catalogue.genders = listOf(data.genders, 'gender', catalogue);
  return catalogue;
}

// The catalogue's own order of races or genders, then any its outfits use besides.
function listOf(given, field, catalogue) {
  var list = [];
  (Array.isArray(given) ? given : []).forEach(function(value) {
    if (isText(value) && list.indexOf(value) < 0) list.push(value);
  });
  catalogue.outfitOrder.forEach(function(id) {
    var value = catalogue.outfits[id][field];
    if (list.indexOf(value) < 0) list.push(value);
  });
  return list;
}

function outfit(id) {
  return state.catalogue.outfits[id];
}

function bodyKey(race, gender) {
  return race + '\u0000' + gender;
}

function swapOf(fromId, toId) {
  var found = null;
  state.catalogue.swaps.forEach(function(swap) {
    if (!found && swap.from === fromId && swap.to === toId) found = swap;
  });
  return found;
}

function matchesFilter(item) {
  return !state.filter || item.name.toLowerCase().indexOf(state.filter.toLowerCase()) >= 0;
}

function fromOutfits() {
  var ids = [];
  state.catalogue.swaps.forEach(function(swap) {
    var from = outfit(swap.from);
    if (from.race === state.race && from.gender === state.gender && ids.indexOf(swap.from) < 0) {
      ids.push(swap.from);
    }
  });
  return ids;
}

function toOutfits(fromId) {
  var ids = [];
  state.catalogue.swaps.forEach(function(swap) {
    if (swap.from === fromId && ids.indexOf(swap.to) < 0) ids.push(swap.to);
  });
  return ids;
}

// ---- drawing ----

function element(tag, className, text) {
  var node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function clear(node) {
  while (node.firstChild) node.removeChild(node.firstChild);
}

function bodyLabel(race, gender) {
  return race + '·' + gender;
}

function drawChips(holder, values, selected, choose) {
  clear(holder);
  values.forEach(function(value) {
    var chip = element('button', 'chip', value);
    chip.type = 'button';
    chip.setAttribute('role', 'radio');
    chip.setAttribute('aria-checked', value === selected ? 'true' : 'false');
    chip.addEventListener('click', guard(function() {
                            choose(value);
                          }));
    holder.appendChild(chip);
  });
}

function card(id, pressed, choose) {
  var item = outfit(id);
  var button = element('button', 'card');
  button.type = 'button';
  button.title = item.name;
  button.setAttribute('data-outfit', id);
  button.setAttribute('aria-pressed', pressed ? 'true' : 'false');
  var picture = element('img');
  picture.alt = item.name;
  if (item.picture) picture.src = item.picture;
  button.appendChild(picture);
  button.appendChild(element('span', 'card-name', item.name));
  button.addEventListener('click', guard(function() {
                            choose(id);
                          }));
  return button;
}

function drawCards(holder, ids, selectedId, emptyText, choose) {
  clear(holder);
  if (!ids.length) {
    holder.appendChild(element('div', 'empty', emptyText));
    return;
  }
  ids.forEach(function(id) {
    holder.appendChild(card(id, id === selectedId, choose));
  });
}

function swapLine(race, gender, fromName, toName) {
  var line = element('span', 'entry');
  line.appendChild(element('span', 'body-tag', bodyLabel(race, gender)));
  line.appendChild(document.createTextNode(fromName + TEXT.arrow + toName));
  line.title = bodyLabel(race, gender) + ' ' + fromName + TEXT.arrow + toName;
  return line;
}

function drawQueue() {
  var list = byId('queue');
  clear(list);
  byId('queueCount').textContent = String(state.queue.length);
  if (!state.queue.length) {
    list.appendChild(element('li', 'empty', TEXT.queueEmpty));
  }
  state.queue.forEach(function(swap, index) {
    var from = outfit(swap.from);
    var row = element('li');
    row.appendChild(swapLine(from.race, from.gender, from.name, outfit(swap.to).name));
    var remove = element('button', 'remove', '×');
    remove.type = 'button';
    remove.title = TEXT.remove;
    remove.setAttribute('aria-label', TEXT.remove);
    remove.addEventListener('click', guard(function() {
                              state.queue.splice(index, 1);
                              drawQueue();
                            }));
    row.appendChild(remove);
    list.appendChild(row);
  });
  updateButtons();
}

function drawCurrent() {
  var list = byId('current');
  clear(list);
  if (!hasHost()) {
    list.appendChild(element('li', 'empty', TEXT.noHostAction));
    return;
  }
  if (state.current === null) {
    list.appendChild(element('li', 'empty', TEXT.reportUnreadable));
    return;
  }
  if (!state.current.length) {
    list.appendChild(element('li', 'empty', TEXT.nothingInForce));
  }
  state.current.forEach(function(entry) {
    var row = element('li');
    row.appendChild(swapLine(entry.Race, entry.Gender, entry.FormClothName, entry.ToClothName));
    list.appendChild(row);
  });
}

function drawPicker() {
  drawChips(byId('races'), state.catalogue.races, state.race, guard(function(race) {
              selectBody(race, state.gender);
            }));
  drawChips(byId('genders'), state.catalogue.genders, state.gender, guard(function(gender) {
              selectBody(state.race, gender);
            }));
  var froms = fromOutfits();
  var shownFroms = froms.filter(function(id) {
    return matchesFilter(outfit(id));
  });
  drawCards(
      byId('fromCards'), shownFroms, state.fromId, froms.length ? TEXT.noMatch : TEXT.noFrom,
      function(id) {
        state.fromId = id;
        var tos = toOutfits(id);
        state.toId = tos.length === 1 ? tos[0] : '';
        drawPicker();
      });
  var tos = state.fromId ? toOutfits(state.fromId) : [];
  var shownTos = tos.filter(function(id) {
    return matchesFilter(outfit(id));
  });
  drawCards(
      byId('toCards'), shownTos, state.toId, state.fromId ? TEXT.noMatch : TEXT.pickFromFirst,
      function(id) {
        state.toId = id;
        drawPicker();
      });
  var summary = byId('pickSummary');
  if (state.fromId && state.toId) {
    summary.textContent = bodyLabel(state.race, state.gender) + '：' + outfit(state.fromId).name +
        TEXT.arrow + outfit(state.toId).name;
  } else {
    summary.textContent = TEXT.pickHint;
  }
  updateButtons();
}

function updateButtons() {
  var connected = hasHost();
  byId('add').disabled = state.busy || !(state.fromId && state.toId);
  byId('apply').disabled = state.busy || !connected;
  byId('restore').disabled = state.busy || !connected;
  byId('refresh').disabled = state.busy || !connected;
}

function showResult(kind, text) {
  var result = byId('result');
  if (!result) return;
  result.className = 'result ' + kind;
  result.setAttribute('data-outcome', kind);
  result.textContent = text;
}

// ---- choices ----

function selectBody(race, gender) {
  state.race = race;
  state.gender = gender;
  var froms = fromOutfits();
  state.fromId = froms.length ? froms[0] : '';
  var tos = state.fromId ? toOutfits(state.fromId) : [];
  state.toId = tos.length === 1 ? tos[0] : '';
  drawPicker();
}

// The first body with something to swap, else the first race and gender.
function firstBody() {
  var swaps = state.catalogue.swaps;
  if (swaps.length) {
    var from = outfit(swaps[0].from);
    return [from.race, from.gender];
  }
  return [state.catalogue.races[0] || '', state.catalogue.genders[0] || ''];
}

// One swap per body: the tool keeps one per body, so a new pick replaces the queued one.
function enqueue(swap) {
  var from = outfit(swap.from);
  var key = bodyKey(from.race, from.gender);
  var replaced = false;
  state.queue = state.queue.filter(function(queued) {
    var other = outfit(queued.from);
    if (bodyKey(other.race, other.gender) === key) {
      replaced = true;
      return false;
    }
    return true;
  });
  state.queue.push(swap);
  drawQueue();
  return replaced;
}

function addPicked() {
  var swap = swapOf(state.fromId, state.toId);
  if (!swap) return;
  showResult('info', enqueue(swap) ? TEXT.replacedSameBody : TEXT.added);
}

function requestText() {
  return JSON.stringify(state.queue.map(function(swap) {
    var from = outfit(swap.from);
    return {
      ModuleFileName: swap.pack,
      ClothesInfoId: swap.clothesId,
      FormClothesName: from.name,
      ToClothesName: outfit(swap.to).name,
      Gender: from.gender,
      Race: from.race
    };
  }));
}

// The tool's call shows its own window and returns when that closes; the page first shows that
// it is working, and gives the browser a moment to paint it.
function runHostAction(name, args, doneText, failedText, afterDone) {
  if (state.busy) return;
  if (!hasHost()) {
    showResult('failed', TEXT.noHostAction);
    return;
  }
  state.busy = true;
  updateButtons();
  showResult('info', TEXT.working);
  window.setTimeout(
      guard(function() {
        callHost(name, args, guard(function(reached, value) {
                   state.busy = false;
                   var done = reached && value === true;
                   showResult(done ? 'done' : 'failed', done ? doneText : failedText);
                   if (done && afterDone) afterDone();
                   refreshCurrent();
                   updateButtons();
                 }));
      }),
      30);
}

function apply() {
  if (hasHost() && !state.queue.length) {
    showResult('failed', TEXT.queueNeeded);
    return;
  }
  runHostAction('applyCloth', [requestText()], TEXT.applyDone, TEXT.applyFailed, null);
}

function restore() {
  runHostAction('recoverAll', [], TEXT.restoreDone, TEXT.restoreFailed, function() {
    state.queue = [];
    drawQueue();
  });
}

function readReport(text) {
  if (typeof text !== 'string') return null;
  var report;
  try {
    report = JSON.parse(text);
  } catch (error) {
    return null;
  }
  if (!Array.isArray(report)) return null;
  return report
      .filter(function(entry) {
        return entry && typeof entry === 'object' && entry.ClothId !== NOTHING_APPLIED_ID;
      })
      .map(function(entry) {
        return {
          ClothId: String(entry.ClothId || ''),
          Race: String(entry.Race || ''),
          Gender: String(entry.Gender || ''),
          FormClothName: String(entry.FormClothName || ''),
          ToClothName: String(entry.ToClothName || '')
        };
      });
}

// The catalogue swap that a reported swap in force stands for, if it has one.
function catalogueSwapOf(entry) {
  var found = null;
  state.catalogue.swaps.forEach(function(swap) {
    var from = outfit(swap.from);
    if (!found && from.race === entry.Race && from.gender === entry.Gender &&
        from.name === entry.FormClothName && outfit(swap.to).name === entry.ToClothName &&
        String(swap.clothesId) === entry.ClothId) {
      found = swap;
    }
  });
  return found;
}

function refreshCurrent(thenDo) {
  if (!hasHost()) {
    drawCurrent();
    return;
  }
  callHost('getCurrentClothes', [], guard(function(reached, value) {
             state.current = reached ? readReport(value) : null;
             drawCurrent();
             if (thenDo) thenDo();
           }));
}

// An apply undoes every swap before it applies the list, so the list starts as what is in
// force; a later apply then keeps those swaps unless the player removes them.
function queueSwapsInForce() {
  if (state.queue.length || !state.current) return;
  state.current.forEach(function(entry) {
    var swap = catalogueSwapOf(entry);
    if (swap) enqueue(swap);
  });
}

function loadCatalogue(done) {
  var request = new XMLHttpRequest();
  // The host may change its catalogue at any time and the view keeps what it fetched, so every
  // load asks for it anew.
  request.open('GET', 'clothes.json?loaded=' + Date.now(), true);
  request.onload = guard(function() {
    var data = null;
    if (request.status === 200) {
      try {
        data = JSON.parse(request.responseText);
      } catch (error) {
        data = null;
      }
    }
    done(data);
  });
  request.onerror = guard(function() {
    done(null);
  });
  request.send();
}

function start() {
  byId('add').addEventListener('click', guard(addPicked));
  byId('apply').addEventListener('click', guard(apply));
  byId('restore').addEventListener('click', guard(restore));
  byId('refresh').addEventListener('click', guard(function() {
                                     refreshCurrent();
                                   }));
  byId('search').addEventListener('input', guard(function() {
                                    state.filter = byId('search').value.trim();
                                    drawPicker();
                                  }));
  // No form on the page, so Enter in the search box has nothing to submit.
  byId('search').addEventListener('keydown', guard(function(event) {
                                    if (event.key === 'Enter') event.preventDefault();
                                  }));
  if (!hasHost()) {
    var notice = byId('notice');
    notice.textContent = TEXT.noHost;
    notice.hidden = false;
  }
  drawQueue();
  drawCurrent();
  drawPicker();
  loadCatalogue(guard(function(data) {
    state.catalogue = readCatalogue(data);
    if (!data) showResult('failed', TEXT.catalogueFailed);
    var body = firstBody();
    selectBody(body[0], body[1]);
    refreshCurrent(function() {
      queueSwapsInForce();
    });
  }));
}

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', guard(start));
} else {
  guard(start)();
}
})();
