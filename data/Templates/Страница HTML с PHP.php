<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="windows-1251">
<title><?php echo 'Новая страница'; ?></title>
</head>
<body>
<?php
|
?>
</body>
</html>
