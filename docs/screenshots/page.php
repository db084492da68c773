<!DOCTYPE html>
<html lang="ja">
<head>
  <meta charset="UTF-8">
  <title>商品一覧</title>
  <style>
    .price { color: #c03030; font-weight: bold; }
    table { border-collapse: collapse; width: 100%; }
  </style>
</head>
<body>
<!-- 商品の一覧を表示する -->
<h1 class="title">商品一覧 &amp; 価格</h1>
<?php
  $items = array("りんご" => 120, "みかん" => 80);
  foreach ($items as $name => $price) {
      echo "<p>$name: <span class=\"price\">{$price}円</span></p>\n"; // 税込み
  }
?>
<script>
  function total(list) {
    return list.reduce(function (a, b) { return a + b; }, 0);　// 全角空白
  }
	document.title = "合計: " + total([120, 80]);
</script>
</body>
</html>
