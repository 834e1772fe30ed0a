// The drawing and selection script shared by the three conversation pages. The program writes
// the page's data file, which builds `groups`, `version_major` and `nLoadNumLimit`; this
// script draws it in portions, tells the program when it is done ("IsOutputOver") and answers
// its selection calls. Names and texts arrive escaped (with character references and, for a
// search, red marks), so they are placed as markup.
var MsgView = (function () {
  var outputOver = false;
  var pageKind = 'conf';   // 'conf', 'draft' or 'total'

  function el(tag, cls, html) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (html !== undefined) e.innerHTML = html;
    return e;
  }

  function link(action, kind, id, label) {
    var a = el('a', 'lnkbtn', label);
    a.id = action + '_' + kind + '_' + id;
    a.title = label;
    return a;
  }

  // One message: its selector, name and time, text and the actions of its kind.
  function drawMessage(sms, status) {
    var kind = sms.msgType == 1 ? 'mms' : 'sms';
    var sent = pageKind == 'draft' || status === 0 || status === 2;
    var row = el('div', 'msg ' + (sent ? 'out' : 'in') + (status === 2 ? ' failed' : ''));
    row.setAttribute('data-key', kind + '_' + sms.id);
    row.setAttribute('data-type', sms.msgType == 1 ? '1' : '0');
    row.setAttribute('data-id', String(sms.id));
    var selector = el('input', 'msg_selector');
    selector.type = 'checkbox';
    selector.id = 'sel_' + kind + '_' + sms.id;
    row.appendChild(selector);
    if (kind == 'mms') {
      var img = el('button', sent ? 'right_imgbtn' : 'left_imgbtn', '');
      img.id = 'mms_' + sms.id;
      img.title = '查看彩信';
      img.textContent = '彩';
      row.appendChild(img);
    }
    var body = el('div', 'body');
    body.appendChild(el('div', 'head', sms.name + '&nbsp;&nbsp;' + sms.time));
    body.appendChild(el('div', 'text', sms.msg));
    var actions = el('div', 'actions');
    if (pageKind == 'draft') {
      actions.appendChild(link('edit', kind, sms.id, '编辑'));
      actions.appendChild(link('send', kind, sms.id, '发送'));
    } else {
      actions.appendChild(link('forward', kind, sms.id, '转发'));
      if (status === 2) actions.appendChild(link('resend', kind, sms.id, '重发'));
    }
    actions.appendChild(link('delete', kind, sms.id, '删除'));
    body.appendChild(actions);
    row.appendChild(body);
    // A click on the message itself ticks it; the program hears of it through the bridge.
    body.addEventListener('click', function (e) {
      if (e.target.tagName == 'A') return;
      selector.checked = !selector.checked;
      changed();
    });
    return row;
  }

  // The work as a list of steps, so that a long list is drawn over several turns.
  function plan(root) {
    var steps = [];
    (window.groups || []).forEach(function (group) {
      if (!group) return;
      if (pageKind == 'total') {
        steps.push(function () {
          var box = el('div', 'tel_group');
          var head = el('div', 'tel_head');
          var groupSelector = el('input', 'msg_tel_group_selector');
          groupSelector.type = 'checkbox';
          head.appendChild(groupSelector);
          head.appendChild(el('span', '', group.Name));
          box.appendChild(head);
          root.appendChild(box);
          groupSelector.addEventListener('change', function () {
            box.querySelectorAll('.msg_selector').forEach(function (s) { s.checked = groupSelector.checked; });
          });
          group._box = box;
        });
        (group.data || []).forEach(function (sub) {
          steps.push(function () { group._box.appendChild(el('div', 'day', sub.name)); });
          (sub.data || []).forEach(function (sms) {
            steps.push(function () { group._box.appendChild(drawMessage(sms, sms.iStatus)); });
          });
        });
      } else {
        steps.push(function () { root.appendChild(el('div', 'day', group.name)); });
        (group.data || []).forEach(function (sms) {
          steps.push(function () { root.appendChild(drawMessage(sms, sms.iStatus)); });
        });
      }
    });
    return steps;
  }

  function draw(kind) {
    pageKind = kind;
    var root = document.getElementById('list');
    var steps = plan(root);
    if (steps.length == 0) {
      root.appendChild(el('div', 'empty', '没有信息'));
      outputOver = true;
      return;
    }
    var portion = window.nLoadNumLimit > 0 ? window.nLoadNumLimit : 50;
    var next = 0;
    (function turn() {
      for (var n = 0; n < portion && next < steps.length; n++) steps[next++]();
      if (next < steps.length) setTimeout(turn, 0);
      else outputOver = true;
    })();
  }

  function selectors() {
    return Array.prototype.slice.call(document.querySelectorAll('.msg_selector'));
  }

  function changed() {
    if (window.external && window.external.AllCheckChange) window.external.AllCheckChange();
  }

  // Reads the program's data file afresh (the address changes with every load, so that no
  // copy of an earlier file is used) and draws it.
  function load(dataFile, kind) {
    var script = document.createElement('script');
    script.src = dataFile + '?load=' + Date.now();
    script.onload = function () { draw(kind); };
    script.onerror = function () { window.groups = []; draw(kind); };
    document.head.appendChild(script);
  }

  return {
    load: load,
    draw: draw,
    isOutputOver: function () { return outputOver; },
    status: function () {
      var all = selectors();
      var ticked = all.filter(function (s) { return s.checked; }).length;
      if (ticked == 0) return 0;
      return ticked == all.length ? 1 : -1;
    },
    selectAll: function (on) {
      document.querySelectorAll('.msg_selector, .msg_tel_group_selector').forEach(function (s) {
        s.checked = !!on;
      });
    },
    selection: function () {
      return selectors().filter(function (s) { return s.checked; }).map(function (s) {
        var row = s.parentNode;
        return row.getAttribute('data-type') + ';' + row.getAttribute('data-id') + ';';
      }).join('');
    },
    remove: function (list) {
      String(list).split(';').forEach(function (key) {
        if (!key) return;
        var row = document.querySelector('.msg[data-key="' + key.replace(/[^a-z0-9_]/gi, '') + '"]');
        if (row) row.parentNode.removeChild(row);
      });
      // Day captions and number groups left without messages go as well.
      document.querySelectorAll('.tel_group').forEach(function (box) {
        if (!box.querySelector('.msg')) box.parentNode.removeChild(box);
      });
      document.querySelectorAll('.day').forEach(function (day) {
        var next = day.nextElementSibling;
        if (!next || !next.classList.contains('msg')) day.parentNode.removeChild(day);
      });
      return true;
    }
  };
})();

// The functions the program calls.
function IsOutputOver() { return MsgView.isOutputOver(); }
function GetSelectorsStatus() { return MsgView.status(); }
function select_all(on) { MsgView.selectAll(on); }
function get_selection() { return MsgView.selection(); }
function DelMsgs(list) { return MsgView.remove(list); }
