<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>时装换装</title>
<link rel="stylesheet" href="clothes.css">
</head>
<body>
<header class="bar">
  <h1 class="brand">时装换装</h1>
  <div class="body-pick" aria-label="选择体型">
    <div class="chips" id="races" role="radiogroup" aria-label="种族"></div>
    <div class="chips" id="genders" role="radiogroup" aria-label="性别"></div>
  </div>
  <input id="search" class="search" type="search" placeholder="搜索服装名称" autocomplete="off" maxlength="40">
</header>
<div id="notice" class="notice" hidden></div>
<main class="layout">
  <section class="stage" aria-label="挑选服装">
    <div class="columns">
      <div class="column">
        <h2 class="column-title"><span class="step">1</span>要替换的服装</h2>
        <div class="cards" id="fromCards"></div>
      </div>
      <div class="arrow" aria-hidden="true">➜</div>
      <div class="column">
        <h2 class="column-title"><span class="step">2</span>换成的外观</h2>
        <div class="cards" id="toCards"></div>
      </div>
    </div>
    <div class="pick-line">
      <span id="pickSummary" class="pick-summary"></span>
      <button id="add" type="button" class="button">加入换装列表</button>
    </div>
  </section>
  <aside class="side" aria-label="换装列表">
    <h2 class="side-title">换装列表 <span id="queueCount" class="count">0</span></h2>
    <ul id="queue" class="queue"></ul>
    <div class="actions">
      <button id="apply" type="button" class="button primary">应用换装</button>
      <button id="restore" type="button" class="button">全部还原</button>
    </div>
    <div id="result" class="result" role="status" aria-live="polite"></div>
    <h2 class="side-title">当前生效 <button id="refresh" type="button" class="link">刷新</button></h2>
    <ul id="current" class="current"></ul>
  </aside>
</main>
<script src="clothes.js"></script>
</body>
</html>
