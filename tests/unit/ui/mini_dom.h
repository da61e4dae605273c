/*
 * Holds, as a JavaScript source string, a small document tree with events and selector matching.
 * Scenario scripts run under node are appended after it, so generated browser code can find
 * elements, read and set values and receive events without a browser.
 */
#pragma once
// A minimal DOM, as JavaScript source, for running generated form scripts under node in
// tests: elements with attributes, values, listeners with bubbling, closest(), and the
// selectors the scripts use ('#id', 'tag', '.class', '[attr="v"]', combinations like
// 'input.class[attr="v"]', and descendant selectors 'a b').

namespace vorn::test {

// `add` builds the tree by appending each new element to its parent's children. `value` is seeded
// from the value attribute and is then kept apart from it, so later setAttribute('value') does not
// change it. `dispatchEvent` sets the target once and calls the listeners of the element itself;
// it climbs to parents only when the event bubbles. `querySelector` walks depth-first in document
// order and returns the first match. In a descendant selector the last part must match the
// element, and earlier parts are matched against ancestors from right to left, skipping any that
// don't fit. `matchesOne` throws on any other selector form. `closest` compares tag names only,
// starting with the element itself. `observe` does nothing, so observer callbacks never fire.
inline constexpr const char* kMiniDom = R"JS(
class Event {
  constructor(type, options) {
    this.type = type;
    this.bubbles = !!(options && options.bubbles);
    this.target = null;
  }
}

class Element {
  constructor(tag, attrs, parent) {
    this.tag = tag;
    this.attrs = Object.assign({}, attrs || {});
    this.value = this.attrs.value || '';
    this.children = [];
    this.parent = parent || null;
    this.listeners = {};
    if (parent) parent.children.push(this);
  }
  add(tag, attrs) { return new Element(tag, attrs, this); }
  getAttribute(name) { return name in this.attrs ? this.attrs[name] : null; }
  setAttribute(name, value) { this.attrs[name] = String(value); }
  get name() { return this.attrs.name || ''; }
  get type() { return this.attrs.type || ''; }
  get classList() {
    const classes = (this.attrs['class'] || '').split(/\s+/);
    return { contains: (c) => classes.includes(c) };
  }
  addEventListener(type, listener) { (this.listeners[type] = this.listeners[type] || []).push(listener); }
  dispatchEvent(event) {
    if (!event.target) event.target = this;
    for (let el = this; el; el = event.bubbles ? el.parent : null)
      (el.listeners[event.type] || []).forEach((listener) => listener.call(el, event));
    return true;
  }
  closest(tag) {
    let el = this;
    while (el && el.tag !== tag) el = el.parent;
    return el;
  }
  *descendants() {
    for (const child of this.children) {
      yield child;
      yield* child.descendants();
    }
  }
  matches(selector) {
    const parts = selector.trim().split(/\s+/);
    if (!this.matchesOne(parts.pop())) return false;
    let el = this.parent;
    while (parts.length && el) {
      if (el.matchesOne(parts[parts.length - 1])) parts.pop();
      el = el.parent;
    }
    return parts.length === 0;
  }
  matchesOne(selector) {
    const m = /^(#[^.\[]+)?([a-z]+)?(\.[\w-]+)?(?:\[([\w-]+)="([^"]*)"\])?$/.exec(selector);
    if (!m) throw new Error('selector not supported: ' + selector);
    if (m[1] && this.attrs.id !== m[1].substring(1)) return false;
    if (m[2] && this.tag !== m[2]) return false;
    if (m[3] && !this.classList.contains(m[3].substring(1))) return false;
    if (m[4] && this.getAttribute(m[4]) !== m[5]) return false;
    return true;
  }
  querySelector(selector) {
    for (const el of this.descendants()) if (el.matches(selector)) return el;
    return null;
  }
  querySelectorAll(selector) { return [...this.descendants()].filter((el) => el.matches(selector)); }
}

const document = new Element('document');
document.getElementById = (id) => document.querySelector('#' + id);
globalThis.document = document;
globalThis.MutationObserver = class {
  constructor(callback) { this.callback = callback; }
  observe() {}
};
globalThis.Event = Event;
)JS";

}  // namespace vorn::test
