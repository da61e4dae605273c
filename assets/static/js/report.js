// The report page: builds the address from the parameter panel, changes the page size,
// draws the chart from the table, exports the table as CSV and prints. The shared script
// (main.js) turns the panel's reference selects into search boxes and attaches the date
// pickers.
(function () {
  'use strict';

  const CHART_SWITCHES = ['ПоказыватьГрафик', 'График', 'ПоказатьГрафик'];
  const CHART_KINDS = {
    'КРУГОВАЯ': 'pie',
    'СТОЛБИКОВАЯ': 'bar',
    'ЛИНЕЙНАЯ': 'line',
    'ГИСТОГРАММА': 'bar',
    'БУБЛИК': 'doughnut',
    'РАДАР': 'radar',
    'ПОЛЯРНАЯ': 'polarArea',
    'ТЕПЛОВАЯ': 'polarArea',
  };
  const PALETTE = ['#065f46', '#c2a15e', '#198754', '#ffc107', '#0dcaf0', '#d63384', '#6f42c1', '#fd7e14', '#20c997', '#6c757d'];
  const EMERALD = '#065f46';
  const EMERALD_FILL = 'rgba(6, 95, 70, 0.2)';

  function go(params) {
    window.location.href = window.location.pathname + '?' + params.toString();
  }

  // ---------------------------------------------------------------------------------
  // Parameters and paging
  // ---------------------------------------------------------------------------------

  // The address of the panel's values: every control with a value (switches always, as
  // "true" or "false") and the first page.
  function buildReport(panel) {
    const params = new URLSearchParams();
    panel.querySelectorAll('input[name], select[name]').forEach(function (control) {
      if (control.type === 'checkbox') {
        params.append(control.name, control.checked ? 'true' : 'false');
      } else if (control.value !== '') {
        params.append(control.name, control.value);
      }
    });
    params.set('p', '1');
    go(params);
  }

  function initPanel() {
    const panel = document.getElementById('report-filters');
    if (!panel) return;
    const button = document.getElementById('report-build');
    if (button) button.addEventListener('click', function () { buildReport(panel); });
    // Captured on the panel, so Enter builds the report before any handler of the field.
    panel.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      e.stopPropagation();
      buildReport(panel);
    }, true);
  }

  function initPageSize() {
    const select = document.getElementById('report-limit');
    if (!select) return;
    select.addEventListener('change', function () {
      const params = new URLSearchParams(window.location.search);
      params.set('limit', select.value);
      params.set('p', '1');
      go(params);
    });
  }

  // ---------------------------------------------------------------------------------
  // Chart
  // ---------------------------------------------------------------------------------

  function chartSwitchedOff() {
    return CHART_SWITCHES.some(function (name) {
      const control = document.querySelector('#report-filters input[type="checkbox"][name="' + CSS.escape(name) + '"]');
      return control && !control.checked;
    });
  }

  function chartNumber(text) {
    const cleaned = String(text).replace(/\s+/g, '').replace(/,/g, '.');
    if (cleaned === '') return null;
    const number = Number(cleaned);
    return Number.isFinite(number) && number !== 0 ? number : null;
  }

  // Labels and values of the table's data rows whose value is a number other than 0.
  function chartData(table, config) {
    const headings = Array.from(table.tHead.rows[0].cells).map(function (cell) { return cell.textContent.trim(); });
    let labelAt = config.LabelField ? headings.indexOf(config.LabelField) : 0;
    let valueAt = config.ResourceField ? headings.indexOf(config.ResourceField) : headings.length - 1;
    if (labelAt < 0) labelAt = 0;
    if (valueAt < 0) valueAt = headings.length - 1;
    const labels = [];
    const values = [];
    Array.from(table.tBodies[0].rows).forEach(function (row) {
      if (row.cells.length !== headings.length) return;  // the "no data" row
      const value = chartNumber(row.cells[valueAt].textContent);
      if (value === null) return;
      labels.push(row.cells[labelAt].textContent.trim());
      values.push(value);
    });
    return { labels: labels, values: values, title: headings[valueAt] || '' };
  }

  function chartOptions(kind, data) {
    const dataset = {
      label: data.title,
      data: data.values,
      backgroundColor: data.values.map(function (_, i) { return PALETTE[i % PALETTE.length]; }),
      borderColor: PALETTE[0],
      tension: 0.4,
    };
    if (kind === 'line') {
      Object.assign(dataset, { fill: true, backgroundColor: EMERALD_FILL, borderColor: EMERALD, borderWidth: 3 });
    } else if (kind === 'radar') {
      Object.assign(dataset, { fill: true, backgroundColor: EMERALD_FILL, borderColor: EMERALD });
    }
    return {
      type: kind,
      data: { labels: data.labels, datasets: [dataset] },
      options: {
        responsive: true,
        maintainAspectRatio: false,
        plugins: { legend: { display: kind !== 'bar' } },
      },
    };
  }

  function drawChart() {
    const config = window.VORN_REPORT_CHART;
    const area = document.getElementById('report-chart-area');
    const table = document.getElementById('report-table');
    if (!config || !area || !table || !window.Chart || chartSwitchedOff()) return;
    const data = chartData(table, config);
    if (!data.values.length) return;
    const kind = CHART_KINDS[String(config.Type || '').toUpperCase()] || 'bar';
    area.style.display = '';
    new window.Chart(document.getElementById('report-chart'), chartOptions(kind, data));
  }

  // ---------------------------------------------------------------------------------
  // Export and printing
  // ---------------------------------------------------------------------------------

  function csvCell(cell) {
    return '"' + cell.innerText.trim().replace(/"/g, '""') + '"';
  }

  function tableCSV(table) {
    return Array.from(table.rows)
      .map(function (row) { return Array.from(row.cells).map(csvCell).join(';'); })
      .join('\n');
  }

  function exportCSV() {
    const table = document.getElementById('report-table');
    if (!table) return;
    const heading = document.querySelector('.report-title');
    const title = heading ? heading.textContent.trim() : '';
    const blob = new Blob(['\uFEFF' + tableCSV(table)], { type: 'text/csv;charset=utf-8;' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = (title || 'Отчет') + '.csv';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  }

  document.addEventListener('DOMContentLoaded', function () {
    initPanel();
    initPageSize();
    const exportButton = document.getElementById('report-export');
    if (exportButton) exportButton.addEventListener('click', exportCSV);
    const printButton = document.getElementById('report-print');
    if (printButton) printButton.addEventListener('click', function () { window.print(); });
    try {
      drawChart();
    } catch (err) {
      console.error('[Report Chart]', err);
    }
  });
})();
