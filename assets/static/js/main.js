// VORN browser script, loaded by the page shell on every page: runs the object's rule
// script, turns reference selects into search boxes, attaches date pickers and masks,
// adds and removes table rows, uploads files with previews, validates and submits the
// form as JSON, shows the error dialog, and drives the list page's search box and tree
// and the report page's parameter panel (search boxes and date pickers).
(function () {
  'use strict';

  const SEARCH_DELAY_MS = 300;
  const LIST_SEARCH_DELAY_MS = 600;
  const NATIVE_SELECT_LIMIT = 10;
  const SUBMIT_ACTIONS = ['SAVE', 'POST', 'CANCEL', 'UNPOST'];
  const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'gif', 'webp'];
  const EXPANDED = '▼';
  const COLLAPSED = '▶';

  // The action of the last clicked button; kept for the page's lifetime, so pressing Enter
  // after a failed "POST" submits as "POST" again.
  let recordedAction = null;

  // ---------------------------------------------------------------------------------
  // Small helpers
  // ---------------------------------------------------------------------------------

  // The returned function runs `fn` once calls have paused for `delay` ms; its cancel()
  // drops a pending run.
  function debounce(fn, delay) {
    let timer = null;
    const debounced = function () {
      const args = arguments;
      clearTimeout(timer);
      timer = setTimeout(function () { fn.apply(null, args); }, delay);
    };
    debounced.cancel = function () { clearTimeout(timer); };
    return debounced;
  }

  // Look-ups of one search box: a choice cancels the typed look-up still waiting, and an
  // answer that arrives after a newer look-up or a choice is dropped, so the list of hits
  // never reopens over the page once something has been chosen.
  function searchBox(lookUp) {
    let generation = 0;
    const run = function () {
      const mine = ++generation;
      lookUp(function () { return mine === generation; });
    };
    const typed = debounce(run, SEARCH_DELAY_MS);
    return {
      run: run,
      typed: typed,
      chosen: function () { typed.cancel(); generation++; },
    };
  }

  function pad2(n) { return String(n).padStart(2, '0'); }

  // day.month.year hours:minutes, as dates are shown and typed everywhere.
  function displayNow() {
    const d = new Date();
    return pad2(d.getDate()) + '.' + pad2(d.getMonth() + 1) + '.' + d.getFullYear() + ' ' +
        pad2(d.getHours()) + ':' + pad2(d.getMinutes());
  }

  function escapeHTML(text) {
    return String(text).replace(/[&<>"']/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
  }

  function fire(el, type, bubbles) {
    el.dispatchEvent(new Event(type, { bubbles: bubbles }));
  }

  // The text of an option without the leading dashes and blanks that indent tree levels.
  function stripIndent(text) { return String(text).replace(/^[\s—-]+/, ''); }

  function autocompleteURL(object, query, category) {
    return '/api/autocomplete?obj=' + encodeURIComponent(object) + '&q=' + encodeURIComponent(query) +
        '&category=' + encodeURIComponent(category || '');
  }

  function fetchHits(object, query, category) {
    return fetch(autocompleteURL(object, query, category), { credentials: 'same-origin' })
      .then(function (response) { return response.json(); })
      .then(function (hits) { return Array.isArray(hits) ? hits : []; })
      .catch(function (err) {
        console.error('Ошибка автоподбора:', err);
        return [];
      });
  }

  // ---------------------------------------------------------------------------------
  // Error dialog
  // ---------------------------------------------------------------------------------

  // Messages may carry line-break tags; everything else in them is shown as text, since
  // they can quote values that users typed.
  function messageHTML(message) {
    return escapeHTML(message == null ? '' : message)
      .replace(/&lt;br\s*\/?&gt;/gi, '<br>')
      .replace(/\n/g, '<br>');
  }

  function showError(message, title) {
    title = title || 'Ошибка';
    const modal = document.getElementById('vornErrorModal');
    if (!modal) {
      alert(title + ':\n' + message);
      return;
    }
    const label = document.getElementById('vornErrorModalLabel');
    const body = document.getElementById('vornErrorModalMessage');
    if (label) label.textContent = title;
    if (body) body.innerHTML = messageHTML(message);
    if (window.bootstrap && window.bootstrap.Modal) {
      window.bootstrap.Modal.getOrCreateInstance(modal).show();
    } else {
      modal.classList.add('show');
      modal.style.display = 'block';
    }
  }

  // ---------------------------------------------------------------------------------
  // Drop-down of search hits, shared by select search boxes and table reference cells
  // ---------------------------------------------------------------------------------

  function renderDropdown(dropdown, hits, choose) {
    dropdown.innerHTML = '';
    hits.forEach(function (hit) {
      const item = document.createElement('div');
      item.className = 'autocomplete-item' + (hit.is_group ? ' is-folder' : '');
      item.textContent = hit.name;
      if (hit.indent !== undefined && hit.indent !== null) {
        item.style.paddingLeft = (1.2 + 1.5 * hit.indent) + 'rem';
      }
      item.addEventListener('click', function (e) {
        e.stopPropagation();
        choose(hit);
        dropdown.classList.remove('show');
      });
      dropdown.appendChild(item);
    });
    dropdown.classList.toggle('show', hits.length > 0);
  }

  function hideWhenClickedOutside(container, dropdown) {
    document.addEventListener('click', function (e) {
      if (!container.contains(e.target)) dropdown.classList.remove('show');
    });
  }

  // ---------------------------------------------------------------------------------
  // Search boxes for selects
  // ---------------------------------------------------------------------------------

  function localHits(select, filter) {
    const needle = filter.toLowerCase();
    const hits = [];
    Array.prototype.forEach.call(select.options, function (option) {
      if (!option.value) return;
      const name = stripIndent(option.text);
      if (name.toLowerCase().indexOf(needle) === -1) return;
      hits.push({ id: option.value, name: name, is_group: false, indent: (option.text.match(/—/g) || []).length });
    });
    return hits;
  }

  function chooseOption(select, input, hit) {
    const id = String(hit.id);
    let option = Array.prototype.find.call(select.options, function (o) { return o.value === id; });
    if (!option) {
      option = new Option(hit.name, id, true, true);
      select.add(option);
    }
    select.value = id;
    input.value = hit.name;
    // Bubbles so that the form script also copies the chosen record's fields onto the select.
    fire(select, 'change', true);
  }

  function initSelectSearch(select) {
    const refTo = select.getAttribute('data-ref-to') || '';
    if (!refTo && select.options.length < NATIVE_SELECT_LIMIT) return;
    if (select.dataset.searchBox === 'true') return;
    select.dataset.searchBox = 'true';

    const container = document.createElement('div');
    container.className = 'autocomplete-container';
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'form-control-custom select-search-input';
    input.setAttribute('autocomplete', 'off');
    input.placeholder = refTo ? '🔍 Поиск в ' + refTo + '...' : '🔍 Начните ввод для поиска...';
    const selected = select.options[select.selectedIndex];
    input.value = selected && selected.value ? stripIndent(selected.text) : '';
    const dropdown = document.createElement('div');
    dropdown.className = 'autocomplete-dropdown';
    container.appendChild(input);
    container.appendChild(dropdown);
    select.style.display = 'none';
    select.parentNode.insertBefore(container, select);

    let box = null;
    const choose = function (hit) {
      box.chosen();
      chooseOption(select, input, hit);
    };
    box = searchBox(function (current) {
      const filter = input.value;
      if (refTo) {
        fetchHits(refTo, filter, select.getAttribute('data-filter-category')).then(function (hits) {
          if (current() && input.value === filter) renderDropdown(dropdown, hits, choose);
        });
      } else {
        renderDropdown(dropdown, localHits(select, filter), choose);
      }
    });
    input.addEventListener('focus', box.run);
    input.addEventListener('input', box.typed);
    hideWhenClickedOutside(container, dropdown);
  }

  function initSelectSearchBoxes(root) {
    root.querySelectorAll('.form-select-custom').forEach(initSelectSearch);
  }

  // ---------------------------------------------------------------------------------
  // Reference cells of table parts
  // ---------------------------------------------------------------------------------

  function initTableAutocomplete(root) {
    root.querySelectorAll('.form-control-table-autocomplete').forEach(function (cell) {
      if (cell.dataset.init === 'true') return;
      const dropdown = cell.nextElementSibling;
      if (!dropdown) return;
      let box = null;
      const choose = function (hit) {
        box.chosen();
        cell.value = hit.name;
        fire(cell, 'input', true);
        fire(cell, 'change', true);
      };
      box = searchBox(function (current) {
        const filter = cell.value;
        fetchHits(cell.getAttribute('data-ref-to') || '', filter, cell.getAttribute('data-filter-category'))
          .then(function (hits) {
            if (current() && cell.value === filter) renderDropdown(dropdown, hits, choose);
          });
      });
      cell.addEventListener('focus', function () { if (cell.value) box.run(); });
      cell.addEventListener('input', function (e) {
        // The events fired after a choice are not typing.
        if (e && e.isTrusted === false) return;
        box.typed();
      });
      hideWhenClickedOutside(cell.parentNode, dropdown);
      cell.dataset.init = 'true';
    });
  }

  // ---------------------------------------------------------------------------------
  // Date pickers
  // ---------------------------------------------------------------------------------

  function initDatePickers(root) {
    root.querySelectorAll('[data-type="datetime"]').forEach(function (input) {
      if (input._flatpickr) return;
      if (!input.value && input.getAttribute('data-default') === 'NOW') input.value = displayNow();
      if (window.IMask) {
        window.IMask(input, { mask: '00.00.0000 00:00', lazy: true });
      }
      if (!window.flatpickr) return;
      const locale = (window.flatpickr.l10ns && window.flatpickr.l10ns.ru) || 'ru';
      const picker = window.flatpickr(input, {
        enableTime: true,
        time_24hr: true,
        dateFormat: 'd.m.Y H:i',
        allowInput: true,
        disableMobile: true,
        locale: locale,
        onClose: function () {
          fire(input, 'input', true);
          fire(input, 'change', true);
        },
      });
      const group = input.closest('.input-group-custom');
      const trigger = group && group.querySelector('.btn-calendar-trigger');
      if (trigger) trigger.addEventListener('click', function () { picker.open(); });
    });
  }

  // ---------------------------------------------------------------------------------
  // Table rows
  // ---------------------------------------------------------------------------------

  function tableContainer(name) {
    const selector = '.table-part-container[data-table-name="' + CSS.escape(name) + '"]';
    return document.querySelector(selector);
  }

  function renumberRows(body) {
    body.querySelectorAll('tr').forEach(function (row, i) {
      const index = row.querySelector('.row-index');
      if (index) index.textContent = String(i + 1);
      row.querySelectorAll('td').forEach(function (cell) {
        const fileInput = cell.querySelector('.file-upload-input');
        const hidden = cell.querySelector('.table-file-value');
        if (!fileInput || !hidden) return;
        const id = 'file_col_' + i + '_' + hidden.getAttribute('data-column');
        hidden.id = id;
        const preview = cell.querySelector('.table-file-preview');
        if (preview) preview.id = 'preview_' + id;
        fileInput.setAttribute('data-target', id);
      });
    });
  }

  function addRow(name) {
    const template = document.getElementById('template-' + name);
    const container = tableContainer(name);
    const body = container && container.querySelector('.table-body');
    if (!template || !body) return;
    body.appendChild(template.content.cloneNode(true));
    renumberRows(body);
    const row = body.lastElementChild;
    if (!row) return;
    initDatePickers(row);
    initTableAutocomplete(row);
  }

  function removeRow(button) {
    const row = button.closest('tr');
    if (!row) return;
    const body = row.parentNode;
    row.remove();
    if (body) renumberRows(body);
  }

  // ---------------------------------------------------------------------------------
  // Files
  // ---------------------------------------------------------------------------------

  function readFileList(hidden) {
    const value = hidden.value.trim();
    if (!value) return [];
    if (value[0] !== '[') return [value];
    const list = JSON.parse(value);
    return Array.isArray(list) ? list.map(String) : [];
  }

  // Links only to addresses on this server or on the web; anything else is shown as text.
  function safeAddress(url) {
    return /^(\/(?!\/)|https?:\/\/)/i.test(url) ? url : null;
  }

  function previewTile(url, onRemove) {
    const tile = document.createElement('div');
    tile.className = 'file-preview-item position-relative';
    tile.style.width = '100px';
    tile.style.height = '100px';
    const name = url.split('/').pop();
    const extension = url.indexOf('.') === -1 ? '' : url.split('.').pop().toLowerCase();
    const href = safeAddress(url);
    const link = document.createElement(href ? 'a' : 'div');
    if (href) {
      link.href = href;
      link.target = '_blank';
      link.rel = 'noopener';
    }
    link.style.display = 'block';
    link.style.width = '100%';
    link.style.height = '100%';
    if (href && IMAGE_EXTENSIONS.indexOf(extension) !== -1) {
      const img = document.createElement('img');
      img.src = href;
      img.alt = name;
      img.style.width = '100px';
      img.style.height = '100px';
      img.style.objectFit = 'cover';
      img.style.borderRadius = '8px';
      link.appendChild(img);
    } else {
      link.className = 'd-flex flex-column align-items-center justify-content-center border rounded bg-light text-decoration-none';
      link.title = name;
      const icon = document.createElement('i');
      icon.className = 'bi bi-file-earmark-text fs-2';
      const label = document.createElement('small');
      label.className = 'text-truncate w-100 text-center px-1';
      label.textContent = name;
      link.appendChild(icon);
      link.appendChild(label);
    }
    tile.appendChild(link);
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'btn btn-danger btn-sm rounded-circle position-absolute top-0 end-0 p-0 file-remove-btn';
    remove.style.width = '22px';
    remove.style.height = '22px';
    remove.style.lineHeight = '1';
    remove.title = 'Удалить файл';
    remove.textContent = '×';
    remove.addEventListener('click', onRemove);
    tile.appendChild(remove);
    return tile;
  }

  function renderPreviews(targetId, urls) {
    const preview = document.getElementById('preview_' + targetId);
    if (!preview) return;
    preview.innerHTML = '';
    urls.forEach(function (url, index) {
      preview.appendChild(previewTile(url, function () { removeFile(targetId, index); }));
    });
  }

  function hiddenOf(fileInput) {
    const id = fileInput.getAttribute('data-target');
    return id ? document.getElementById(id) : null;
  }

  function initFilePreviews(root) {
    root.querySelectorAll('.file-upload-input').forEach(function (fileInput) {
      const hidden = hiddenOf(fileInput);
      if (!hidden) return;
      try {
        const urls = readFileList(hidden);
        if (urls.length && hidden.value.trim()[0] !== '[') hidden.value = JSON.stringify(urls);
        renderPreviews(hidden.id, urls);
      } catch (err) {
        console.error('Ошибка парсинга файлов:', err);
      }
    });
  }

  function removeFile(targetId, index) {
    if (!confirm('Открепить этот файл?')) return;
    const hidden = document.getElementById(targetId);
    if (!hidden) return;
    let urls;
    try {
      urls = readFileList(hidden);
    } catch (err) {
      console.error('Ошибка парсинга файлов:', err);
      return;
    }
    urls.splice(index, 1);
    hidden.value = JSON.stringify(urls);
    renderPreviews(targetId, urls);
  }

  function uploadOne(file) {
    const data = new FormData();
    data.append('file', file);
    return fetch('/api/v1/upload', { method: 'POST', body: data, credentials: 'same-origin' })
      .then(function (response) {
        // Refusals made before the upload handler (a body over the server's limit) are text.
        return response.text().then(function (text) {
          try {
            return JSON.parse(text);
          } catch (err) {
            return { error: text.trim() || 'HTTP ' + response.status };
          }
        });
      });
  }

  function uploadFiles(fileInput) {
    const hidden = hiddenOf(fileInput);
    if (!hidden || !fileInput.files || fileInput.files.length === 0) return;
    let urls;
    try {
      urls = readFileList(hidden);
    } catch (err) {
      console.error('Ошибка парсинга файлов:', err);
      urls = [];
    }
    const files = Array.prototype.slice.call(fileInput.files);
    const preview = document.getElementById('preview_' + hidden.id);
    const notice = document.createElement('div');
    notice.className = 'upload-notice small text-muted';
    notice.textContent = 'Загрузка ' + files.length + ' файл(ов)...';
    if (preview) preview.appendChild(notice);

    Promise.all(files.map(uploadOne))
      .then(function (answers) {
        notice.remove();
        let failed = false;
        answers.forEach(function (answer) {
          if (answer && answer.status === 'success' && answer.url) {
            urls.push(answer.url);
          } else {
            failed = true;
            console.error('Upload error:', answer && answer.error);
          }
        });
        if (failed) alert('Некоторые файлы не были загружены из-за ошибок сервера.');
        hidden.value = JSON.stringify(urls);
        renderPreviews(hidden.id, urls);
        fileInput.value = '';
      })
      .catch(function (err) {
        console.error('Upload error:', err);
        alert('Сетевая ошибка при загрузке файлов');
        notice.remove();
        fileInput.value = '';
      });
  }

  // ---------------------------------------------------------------------------------
  // Buttons, validation and submission
  // ---------------------------------------------------------------------------------

  function executeAction(id, action) {
    if (SUBMIT_ACTIONS.indexOf(action) !== -1) {
      recordedAction = action;
      const form = document.getElementById('dynamic-form');
      if (form) form.requestSubmit();
    } else if (action === 'CLOSE') {
      window.history.back();
    }
  }

  function isVisible(el) {
    return !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
  }

  // Marks the required fields left empty; returns false when there were any.
  function validateRequired(form) {
    let firstInvalid = null;
    let invalid = 0;
    form.querySelectorAll('[required]').forEach(function (el) {
      const empty = el.type === 'checkbox' ? !el.checked : String(el.value || '').trim() === '';
      if (!empty) return;
      let marked = el;
      if (el.tagName === 'SELECT' && el.dataset.searchBox === 'true') {
        const box = el.previousElementSibling;
        const search = box && box.querySelector('.select-search-input');
        if (search) marked = search;
      }
      marked.classList.add('is-invalid');
      invalid += 1;
      if (!firstInvalid && isVisible(marked)) firstInvalid = marked;
    });
    if (firstInvalid) firstInvalid.focus();
    return invalid === 0;
  }

  function objectNameFromPath() {
    const pieces = window.location.pathname.split('/').filter(function (p) { return p !== ''; });
    if (pieces.length < 2) return '';
    try {
      return decodeURIComponent(pieces[1]);
    } catch (err) {
      return pieces[1];
    }
  }

  function collectTableRows(container) {
    const rows = [];
    container.querySelectorAll('.table-body tr').forEach(function (row) {
      const entry = {};
      let filled = false;
      row.querySelectorAll('input[data-column], textarea[data-column]').forEach(function (cell) {
        entry[cell.getAttribute('data-column')] = cell.value;
        if (String(cell.value).trim() !== '') filled = true;
      });
      if (filled) rows.push(entry);
    });
    return rows;
  }

  function collectForm(form) {
    const payload = {};
    const idField = document.getElementById('field_id');
    if (idField) payload.id = idField.value;
    form.querySelectorAll('input, textarea, select').forEach(function (el) {
      if (el.tagName === 'SELECT') {
        if (el.classList.contains('form-control-table')) return;
      } else if (el.hasAttribute('data-column')) {
        return;
      }
      const name = el.name || '';
      if (name.indexOf('field_') !== 0) return;
      payload[name.substring(6)] = el.type === 'checkbox' ? el.checked : el.value;
    });
    const requiredEmpty = [];
    form.querySelectorAll('.table-part-container').forEach(function (container) {
      const name = container.getAttribute('data-table-name');
      const required = container.getAttribute('data-required');
      console.warn('[Validation] Table: ' + name + ', Required: ' + required);
      const rows = collectTableRows(container);
      payload[name] = rows;
      if (required === '1' && rows.length === 0) requiredEmpty.push(name);
    });
    if (recordedAction === 'POST') payload._isPost = true;
    if (recordedAction) payload._action = recordedAction;
    return { payload: payload, requiredEmpty: requiredEmpty };
  }

  function submitForm(form, e) {
    e.preventDefault();
    document.querySelectorAll('.is-invalid').forEach(function (el) { el.classList.remove('is-invalid'); });
    if (!validateRequired(form)) {
      showError('Пожалуйста, заполните все обязательные поля, отмеченные звездочкой (*).', 'Не все поля заполнены');
      return;
    }
    const objectName = objectNameFromPath();
    const collected = collectForm(form);
    if (collected.requiredEmpty.length) {
      const name = collected.requiredEmpty[0];
      console.log('[Validation Failed] Table ' + name + ' is empty but required.');
      showError('Табличная часть "' + name + '" должна содержать хотя бы одну строку');
      return;
    }
    fetch(window.location.pathname + window.location.search, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(collected.payload),
      credentials: 'same-origin',
    })
      .then(function (response) { return response.json(); })
      .then(function (result) {
        if (result && result.success) {
          if (result.redirect) window.location.href = result.redirect;
          else if (objectName) window.location.href = '/list/' + encodeURIComponent(objectName);
          else window.location.reload();
        } else {
          showError(result && result.error ? result.error : 'Неизвестная ошибка');
        }
      })
      .catch(function (err) {
        console.error('[Submit Error]', err);
        showError(err && err.message ? err.message : String(err));
      });
  }

  function initForm(form) {
    form.addEventListener('submit', function (e) { submitForm(form, e); });
    const card = form.closest('.card-premium');
    if (card) card.style.overflow = 'visible';
    const body = form.closest('.card-body') || form.closest('.card-body-premium');
    if (body) body.style.overflow = 'visible';
    form.querySelectorAll('.table-container').forEach(function (el) { el.style.overflow = 'visible'; });
    form.querySelectorAll('button[type="button"][data-action]').forEach(function (button) {
      button.addEventListener('click', function () { recordedAction = button.getAttribute('data-action'); });
    });
    initSelectSearchBoxes(document);
    initTableAutocomplete(document);
    initDatePickers(document);
    initFilePreviews(document);
  }

  // ---------------------------------------------------------------------------------
  // List pages
  // ---------------------------------------------------------------------------------

  function initListSearch() {
    const box = document.querySelector('.search-input-premium');
    if (!box) return;
    const stored = localStorage.getItem('lastSearchValue');
    if (box.value !== '' && stored === box.value) {
      box.focus();
      box.setSelectionRange(box.value.length, box.value.length);
      localStorage.removeItem('lastSearchValue');
    }
    box.addEventListener('input', debounce(function () {
      localStorage.setItem('lastSearchValue', box.value);
      const form = box.form || box.closest('form');
      if (form) form.submit();
    }, LIST_SEARCH_DELAY_MS));
  }

  function rowLevel(row) { return parseInt(row.getAttribute('data-level') || '0', 10) || 0; }

  function setRowShown(row, shown) {
    row.classList.remove('d-none');
    row.style.display = shown ? '' : 'none';
  }

  function toggleTree(button) {
    const row = button.closest('tr');
    if (!row) return;
    const level = rowLevel(row);
    const expanding = button.textContent.trim() !== EXPANDED;
    const collapsedGlyph = expanding ? button.textContent.trim() : (button.dataset.collapsed || COLLAPSED);
    if (expanding) button.dataset.collapsed = collapsedGlyph;
    button.textContent = expanding ? EXPANDED : collapsedGlyph;
    for (let next = row.nextElementSibling; next && next.hasAttribute('data-level'); next = next.nextElementSibling) {
      const nextLevel = rowLevel(next);
      if (nextLevel <= level) break;
      if (expanding) {
        if (nextLevel === level + 1) setRowShown(next, true);
      } else {
        setRowShown(next, false);
        const inner = next.querySelector('.tree-toggle, [onclick^="toggleTree"]');
        if (inner && inner.textContent.trim() === EXPANDED) inner.textContent = inner.dataset.collapsed || COLLAPSED;
      }
    }
  }

  // ---------------------------------------------------------------------------------
  // Start
  // ---------------------------------------------------------------------------------

  function runRuleScript() {
    const holder = document.getElementById('dsl-logic-container');
    const logic = holder ? holder.getAttribute('data-logic') : '';
    if (!logic) return;
    try {
      new Function(logic)();
    } catch (err) {
      console.error('[DSL Logic Error]', err);
    }
  }

  document.addEventListener('change', function (e) {
    const target = e.target;
    if (target && target.classList && target.classList.contains('file-upload-input')) uploadFiles(target);
  });

  document.addEventListener('DOMContentLoaded', function () {
    console.log('VORN UI инициализирован');
    runRuleScript();
    const form = document.getElementById('dynamic-form');
    if (form) initForm(form);
    // The report page's parameter panel: reference search boxes and date pickers.
    const reportFilters = document.getElementById('report-filters');
    if (reportFilters) {
      initSelectSearchBoxes(reportFilters);
      initDatePickers(reportFilters);
    }
    initListSearch();
  });

  window.addRow = addRow;
  window.removeRow = removeRow;
  window.executeAction = executeAction;
  window.toggleTree = toggleTree;
  window.removeFile = removeFile;
  window.showError = showError;
})();
