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
  // never reopens over the page once something has been chosen. Typing closes the list of
  // the earlier text at once: its hits, and its offer to create a record of that name, no
  // longer answer what the field holds.
  function searchBox(dropdown, lookUp) {
    let generation = 0;
    const run = function () {
      const mine = ++generation;
      lookUp(function () { return mine === generation; });
    };
    const debounced = debounce(run, SEARCH_DELAY_MS);
    return {
      run: run,
      typed: function () {
        generation++;
        dropdown.classList.remove('show');
        debounced();
      },
      chosen: function () { debounced.cancel(); generation++; },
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

  // `create`, when given, is { text, choose }: a last item offering to create a new record
  // named as typed, shown only when no hit carries exactly that name.
  function renderDropdown(dropdown, hits, choose, create) {
    dropdown.innerHTML = '';
    const addItem = function (className, text, onChoose) {
      const item = document.createElement('div');
      item.className = className;
      item.textContent = text;
      item.addEventListener('click', function (e) {
        e.stopPropagation();
        onChoose();
        dropdown.classList.remove('show');
      });
      dropdown.appendChild(item);
      return item;
    };
    hits.forEach(function (hit) {
      const item = addItem('autocomplete-item' + (hit.is_group ? ' is-folder' : ''), hit.name, function () { choose(hit); });
      if (hit.indent !== undefined && hit.indent !== null) {
        item.style.paddingLeft = (1.2 + 1.5 * hit.indent) + 'rem';
      }
    });
    if (create && create.text && !exactHits(hits, create.text).length) {
      addItem('autocomplete-item autocomplete-create', '+ Создать «' + create.text + '»', create.choose);
    }
    dropdown.classList.toggle('show', dropdown.children.length > 0);
  }

  function hideWhenClickedOutside(container, dropdown) {
    document.addEventListener('click', function (e) {
      if (!container.contains(e.target)) dropdown.classList.remove('show');
    });
  }

  // ArrowDown/ArrowUp move through the shown hits, Enter chooses the marked one, Escape
  // closes the list. Enter with no list shown is left to the form (it submits).
  function keyboardForDropdown(input, dropdown) {
    input.addEventListener('keydown', function (e) {
      const open = dropdown.classList.contains('show');
      const items = Array.prototype.slice.call(dropdown.querySelectorAll('.autocomplete-item'));
      let index = items.findIndex(function (item) { return item.classList.contains('active'); });
      if (e.key === 'Tab') {
        // Leaving the field closes its list; the typed text is settled on "change".
        dropdown.classList.remove('show');
        return;
      }
      if (e.key === 'Escape') {
        if (open) {
          dropdown.classList.remove('show');
          e.preventDefault();
          e.stopPropagation();
        }
        return;
      }
      if (!open || !items.length) return;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (index !== -1) items[index].classList.remove('active');
        index = e.key === 'ArrowDown' ? (index + 1) % items.length : (index <= 0 ? items.length - 1 : index - 1);
        items[index].classList.add('active');
        items[index].scrollIntoView({ block: 'nearest' });
      } else if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        // Without a marked hit only a hit of exactly the typed name (or the only hit) is
        // taken: the first of several similar names is never a guess.
        let chosen = index === -1 ? null : items[index];
        if (!chosen) {
          const hits = items.filter(function (item) { return !item.classList.contains('autocomplete-create'); });
          chosen = hits.find(function (item) { return sameName(item.textContent, input.value); }) ||
              (hits.length === 1 ? hits[0] : null);
        }
        if (chosen) chosen.click();
      }
    });
  }

  // ---------------------------------------------------------------------------------
  // The record a reference field names: chosen from the hits, matched exactly when typed,
  // marked "not found" at once when nothing matches, or created on save only when the user
  // picked "+ Создать" (a typo never becomes a record)
  // ---------------------------------------------------------------------------------

  function sameName(a, b) { return String(a).trim().toLowerCase() === String(b).trim().toLowerCase(); }

  function exactHits(hits, text) {
    return hits.filter(function (hit) { return sameName(hit.name, text); });
  }

  // The chosen record's fields as data-ref- attributes, read by the rule scripts; those of
  // an earlier choice are dropped first.
  function applyRefFields(el, fields) {
    clearRefFields(el);
    if (!fields) return;
    const set = [];
    Object.keys(fields).forEach(function (name) {
      const value = fields[name];
      if (value === null || typeof value === 'object') return;
      if (['to', 'id', 'name', 'create'].indexOf(name) !== -1) return;  // the field's own attributes
      el.setAttribute('data-ref-' + name, value);
      set.push('data-ref-' + name);
    });
    el._refFields = set;
  }

  // Typing over a choice: the rules must not read the fields of the record chosen before.
  function clearRefFields(el) {
    (el._refFields || []).forEach(function (name) { el.removeAttribute(name); });
    el._refFields = [];
  }

  function clearRefMarks(el) {
    el.classList.remove('is-invalid', 'ref-not-found', 'ref-new');
    el.removeAttribute('title');
  }

  function markNotFound(el, text, refTo) {
    el.classList.remove('ref-new');
    el.classList.add('is-invalid', 'ref-not-found');
    el.title = refTo ? '«' + text + '» не найдено в «' + refTo + '»' : '«' + text + '» не найдено';
  }

  function markNew(el, text, refTo) {
    el.classList.remove('is-invalid', 'ref-not-found');
    el.classList.add('ref-new');
    el.title = 'При записи будет создан новый элемент «' + text + '» в «' + refTo + '»';
  }

  // After the user leaves a typed reference: a single record of exactly that name is taken
  // as chosen, otherwise the field is marked as not found. `settled()` tells whether a
  // choice was made meanwhile; `take(hit)` chooses.
  function settleTyped(el, text, refTo, category, settled, take) {
    if (!refTo) {
      markNotFound(el, text, '');
      return;
    }
    fetchHits(refTo, text, category).then(function (hits) {
      if (settled()) return;
      const exact = exactHits(hits, text);
      if (exact.length === 1) take(exact[0]);
      else markNotFound(el, text, refTo);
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
    delete select.dataset.refCreate;
    input.value = hit.name;
    clearRefMarks(input);
    applyRefFields(select, hit.fields);
    // Bubbles so that the rule scripts listening on the form see the choice.
    fire(select, 'change', true);
  }

  // The search box's text no longer names the selected record: nothing is selected.
  function dropSelection(select) {
    select.value = '';
    delete select.dataset.refCreate;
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
    const createNew = function (text) {
      box.chosen();
      let option = Array.prototype.find.call(select.options, function (o) { return o.value === text; });
      if (!option) {
        option = new Option(text, text, true, true);
        select.add(option);
      }
      select.value = text;
      select.dataset.refCreate = '1';
      input.value = text;
      markNew(input, text, refTo);
    };
    const category = function () { return select.getAttribute('data-filter-category'); };
    box = searchBox(dropdown, function (current) {
      const filter = input.value;
      if (refTo) {
        fetchHits(refTo, filter, category()).then(function (hits) {
          // A late answer opens no list in a field the user has already left.
          if (!current() || input.value !== filter || document.activeElement !== input) return;
          renderDropdown(dropdown, hits, choose, { text: filter.trim(), choose: function () { createNew(filter.trim()); } });
        });
      } else {
        renderDropdown(dropdown, localHits(select, filter), choose);
      }
    });
    const selectedText = function () {
      const option = select.options[select.selectedIndex];
      return option && option.value ? stripIndent(option.text) : '';
    };
    input.addEventListener('focus', box.run);
    input.addEventListener('input', function () {
      clearRefMarks(input);
      if (!sameName(input.value, selectedText())) {
        dropSelection(select);
        clearRefFields(select);
      }
      box.typed();
    });
    input.addEventListener('change', function () {
      const text = input.value.trim();
      if (!text) {
        dropSelection(select);
        return;
      }
      if (select.value && sameName(text, selectedText())) return;
      if (!refTo) {
        const exact = exactHits(localHits(select, text), text);
        if (exact.length === 1) choose(exact[0]);
        else markNotFound(input, text, '');
        return;
      }
      settleTyped(input, text, refTo, category(), function () { return !!select.value; }, choose);
    });
    keyboardForDropdown(input, dropdown);
    hideWhenClickedOutside(container, dropdown);
  }

  function initSelectSearchBoxes(root) {
    root.querySelectorAll('.form-select-custom').forEach(initSelectSearch);
  }

  // ---------------------------------------------------------------------------------
  // Reference cells of table parts
  // ---------------------------------------------------------------------------------

  // A table reference cell keeps the chosen record's id in data-ref-id (and its name in
  // data-ref-name), or data-ref-create when the user chose to create a record of that name.
  function initTableAutocomplete(root) {
    root.querySelectorAll('.form-control-table-autocomplete').forEach(function (cell) {
      if (cell.dataset.init === 'true') return;
      const dropdown = cell.nextElementSibling;
      if (!dropdown) return;
      const refTo = cell.getAttribute('data-ref-to') || '';
      const category = function () { return cell.getAttribute('data-filter-category'); };
      let box = null;
      const choose = function (hit) {
        box.chosen();
        applyRefFields(cell, hit.fields);
        cell.value = hit.name;
        cell.dataset.refId = String(hit.id);
        cell.dataset.refName = hit.name;
        delete cell.dataset.refCreate;
        clearRefMarks(cell);
        fire(cell, 'input', true);
        fire(cell, 'change', true);
      };
      const createNew = function (text) {
        box.chosen();
        cell.value = text;
        delete cell.dataset.refId;
        cell.dataset.refName = text;
        cell.dataset.refCreate = '1';
        markNew(cell, text, refTo);
      };
      box = searchBox(dropdown, function (current) {
        const filter = cell.value;
        fetchHits(refTo, filter, category()).then(function (hits) {
          if (!current() || cell.value !== filter || document.activeElement !== cell) return;
          renderDropdown(dropdown, hits, choose, { text: filter.trim(), choose: function () { createNew(filter.trim()); } });
        });
      });
      cell.addEventListener('focus', function () { if (cell.value) box.run(); });
      cell.addEventListener('input', function (e) {
        // The events fired after a choice are not typing.
        if (e && e.isTrusted === false) return;
        delete cell.dataset.refId;
        delete cell.dataset.refCreate;
        clearRefMarks(cell);
        clearRefFields(cell);
        box.typed();
      });
      cell.addEventListener('change', function (e) {
        if (e && e.isTrusted === false) return;
        const text = cell.value.trim();
        if (!text || cell.dataset.refId || cell.dataset.refCreate) return;
        settleTyped(cell, text, refTo, category(), function () {
          return !!(cell.dataset.refId || cell.dataset.refCreate) || cell.value.trim() !== text;
        }, choose);
      });
      keyboardForDropdown(cell, dropdown);
      hideWhenClickedOutside(cell.parentNode, dropdown);
      cell.dataset.init = 'true';
    });
  }

  // ---------------------------------------------------------------------------------
  // Date pickers
  // ---------------------------------------------------------------------------------

  // Date-time inputs (data-type "datetime") and date-only inputs (data-type "date", a whole
  // day with no clock: the picker never adds a time). With `lazy`, the cells of stored table
  // rows get their mask and picker when first focused, so a form of many rows opens fast.
  function initDatePickers(root, lazy) {
    root.querySelectorAll('[data-type="datetime"], [data-type="date"]').forEach(function (input) {
      if (input._flatpickr || input.dataset.pickerPending === 'true') return;
      const dateOnly = input.getAttribute('data-type') === 'date';
      if (!input.value && input.getAttribute('data-default') === 'NOW') {
        input.value = dateOnly ? displayNow().substring(0, 10) : displayNow();
      }
      if (lazy && input.classList.contains('form-control-table')) {
        input.dataset.pickerPending = 'true';
        input.addEventListener('focus', function () {
          delete input.dataset.pickerPending;
          attachDatePicker(input, dateOnly);
        }, { once: true });
        return;
      }
      attachDatePicker(input, dateOnly);
    });
  }

  function attachDatePicker(input, dateOnly) {
    if (input._flatpickr) return;
    const mask = window.IMask ? window.IMask(input, { mask: dateOnly ? '00.00.0000' : '00.00.0000 00:00', lazy: true }) : null;
    if (!window.flatpickr) return;
    const locale = (window.flatpickr.l10ns && window.flatpickr.l10ns.ru) || 'ru';
    const picker = window.flatpickr(input, {
      enableTime: !dateOnly,
      time_24hr: true,
      dateFormat: dateOnly ? 'd.m.Y' : 'd.m.Y H:i',
      allowInput: true,
      disableMobile: true,
      locale: locale,
      // The picker writes the field itself: the mask takes that value before the events.
      onChange: function () { if (mask) mask.updateValue(); },
      onClose: function () {
        if (mask) mask.updateValue();
        fire(input, 'input', true);
        fire(input, 'change', true);
      },
    });
    const group = input.closest('.input-group-custom');
    const trigger = group && group.querySelector('.btn-calendar-trigger');
    if (trigger) trigger.addEventListener('click', function () { picker.open(); });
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

  // The record the files go into: the server lets only a user who may save it upload.
  function uploadOne(file) {
    const data = new FormData();
    data.append('object', objectNameFromPath());
    data.append('id', recordIdFromPath());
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
      const form = document.getElementById('dynamic-form');
      // Saving a posted document without posting it cancels its posting: asked first.
      if (action === 'SAVE' && form && form.getAttribute('data-posted') === '1' &&
          !confirm('Документ проведен. Записать его без проведения? Движения документа будут удалены.')) return;
      recordedAction = action;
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
      const row = el.closest('.table-body tr');
      if (row && !rowFilled(row)) return;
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

  function recordIdFromPath() {
    const pieces = window.location.pathname.split('/').filter(function (p) { return p !== ''; });
    return pieces.length > 2 ? pieces[2] : '';
  }

  function rowCells(row) { return row.querySelectorAll('input[data-column], textarea[data-column]'); }

  function rowFilled(row) {
    return Array.prototype.some.call(rowCells(row), function (cell) { return String(cell.value).trim() !== ''; });
  }

  // A reference cell is sent as the id of the record chosen in it, so the server never looks
  // the name up again; a typed name goes as typed.
  function cellValue(cell) {
    if (cell.dataset.refId && cell.value === cell.dataset.refName) return cell.dataset.refId;
    return cell.value;
  }

  function collectTableRows(container) {
    const rows = [];
    container.querySelectorAll('.table-body tr').forEach(function (row) {
      if (!rowFilled(row)) return;
      const entry = {};
      rowCells(row).forEach(function (cell) { entry[cell.getAttribute('data-column')] = cellValue(cell); });
      rows.push(entry);
    });
    return rows;
  }

  // The new referenced records the user chose to create, for the server.
  function newReferences(form) {
    const chosen = [];
    form.querySelectorAll('.form-control-table-autocomplete[data-ref-create="1"]').forEach(function (cell) {
      if (cell.value.trim() === cell.dataset.refName) chosen.push({ object: cell.getAttribute('data-ref-to'), name: cell.dataset.refName });
    });
    form.querySelectorAll('select[data-ref-create="1"]').forEach(function (select) {
      if (select.value) chosen.push({ object: select.getAttribute('data-ref-to'), name: select.value });
    });
    return chosen;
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
    const created = newReferences(form);
    if (created.length) payload._newReferences = created;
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
    const unknown = form.querySelectorAll('.ref-not-found');
    if (unknown.length) {
      const lines = Array.prototype.map.call(unknown, function (el) { return el.title; });
      unknown[0].focus();
      showError(lines.join('\n'), 'Значения не найдены');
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
    // One save at a time: a second click while the first is on its way would save the
    // new record twice.
    if (form.dataset.submitting === '1') return;
    form.dataset.submitting = '1';
    const done = function () { delete form.dataset.submitting; };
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
          done();
          showError(result && result.error ? result.error : 'Неизвестная ошибка');
        }
      })
      .catch(function (err) {
        done();
        console.error('[Submit Error]', err);
        showError(err && err.message ? err.message : String(err));
      });
  }

  // Enter in a one-line field submits the form with the last recorded action (a search
  // box whose list of hits is open chooses from the list instead).
  function submitOnEnter(form) {
    form.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter' || e.defaultPrevented || e.isComposing) return;
      const target = e.target;
      if (!target || target.tagName !== 'INPUT' || target.type === 'file' || target.type === 'button') return;
      e.preventDefault();
      form.requestSubmit();
    });
  }

  function initForm(form) {
    form.addEventListener('submit', function (e) { submitForm(form, e); });
    submitOnEnter(form);
    const card = form.closest('.card-premium');
    if (card) card.style.overflow = 'visible';
    const body = form.closest('.card-body') || form.closest('.card-body-premium');
    if (body) body.style.overflow = 'visible';
    // A table part that fits its box lets the look-up lists of its cells reach outside it;
    // a wider one (on a phone) scrolls sideways inside its box instead of widening the page.
    form.querySelectorAll('.table-container').forEach(function (el) {
      const table = el.querySelector('table');
      if (!table || table.scrollWidth <= el.clientWidth) el.style.overflow = 'visible';
    });
    form.querySelectorAll('button[type="button"][data-action]').forEach(function (button) {
      button.addEventListener('click', function () { recordedAction = button.getAttribute('data-action'); });
    });
    initSelectSearchBoxes(document);
    initTableAutocomplete(document);
    initDatePickers(document, true);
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

  // A group of a large hierarchy brings its records when it is first opened: the first page
  // of the group's own list, put under the group one level deeper, and a link to that list
  // when the group holds more than one page.
  function loadChildren(button, row) {
    button.dataset.loaded = 'loading';
    return fetch(button.dataset.children, { credentials: 'same-origin' })
      .then(function (response) {
        if (!response.ok) throw new Error(String(response.status));
        return response.text();
      })
      .then(function (html) {
        const page = new DOMParser().parseFromString(html, 'text/html');
        const level = rowLevel(row) + 1;
        let last = row;
        const place = function (child, childLevel) {
          child.setAttribute('data-level', String(childLevel));
          child.style.display = 'none';
          if (child.cells[0]) child.cells[0].style.paddingLeft = (childLevel * 15) + 'px';
          last.after(child);
          last = child;
        };
        page.querySelectorAll('.list-table tbody tr[data-level]').forEach(function (child) {
          place(document.importNode(child, true), rowLevel(child) + level);
        });
        const table = page.querySelector('.list-table');
        if (table && parseInt(table.getAttribute('data-total-pages') || '1', 10) > 1) {
          const more = document.createElement('tr');
          const cell = document.createElement('td');
          cell.colSpan = row.cells.length;
          const link = document.createElement('a');
          link.href = button.dataset.children;
          link.textContent = 'Все записи группы…';
          cell.appendChild(link);
          more.appendChild(cell);
          place(more, level);
        }
        button.dataset.loaded = '1';
      })
      .catch(function (err) {
        delete button.dataset.loaded;
        showError('Не удалось загрузить записи группы: ' + err.message);
      });
  }

  function toggleTree(button) {
    const row = button.closest('tr');
    if (!row) return;
    if (button.dataset.loaded === 'loading') return;
    if (button.dataset.children && !button.dataset.loaded) {
      loadChildren(button, row).then(function () { if (button.dataset.loaded === '1') toggleTree(button); });
      return;
    }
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
